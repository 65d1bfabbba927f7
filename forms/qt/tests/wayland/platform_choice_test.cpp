// The choice between X11 and Wayland that the program makes before the toolkit starts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/form1.h"
#include "forms/command_line.h"
#include "forms/qt/platform_choice.h"

namespace {

// Sets or removes an environment variable for the life of the object.
class Variable {
 public:
  Variable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    set(value);
  }
  ~Variable() { set(old_); }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

struct Case {
  const char* name;
  std::optional<std::string> chosen;   // QT_QPA_PLATFORM before the choice.
  std::optional<std::string> display;  // DISPLAY.
  std::string platforms;               // QT_QPA_PLATFORM after it.
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class PlatformChoice : public testing::TestWithParam<Case> {};

TEST_P(PlatformChoice, PrefersX11WhereItIsOfferedAndLeavesTheUsersChoiceAlone) {
  const Case& c = GetParam();
  const Variable platform("QT_QPA_PLATFORM", c.chosen);
  const Variable display("DISPLAY", c.display);
  const Variable wayland("WAYLAND_DISPLAY", "wayland-0");
  forms::qt::choosePlatform();
  const char* after = std::getenv("QT_QPA_PLATFORM");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(std::string(after), c.platforms);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, PlatformChoice,
    testing::Values(
        // A Wayland session with XWayland, and an X11 session: X11, with Wayland to fall back on.
        Case{"XDisplay", std::nullopt, ":0", "xcb;wayland"},
        // Only Wayland.
        Case{"NoXDisplay", std::nullopt, std::nullopt, "wayland"},
        Case{"EmptyXDisplay", std::nullopt, "", "wayland"},
        // An empty choice is no choice.
        Case{"EmptyChoice", "", ":0", "xcb;wayland"},
        // The user's choice wins, whatever the session offers.
        Case{"UserChoseWayland", "wayland", ":0", "wayland"},
        Case{"UserChoseX11", "xcb", std::nullopt, "xcb"},
        Case{"UserChoseOffscreen", "offscreen", ":0", "offscreen"},
        Case{"UserChoseAList", "wayland;xcb", ":0", "wayland;xcb"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PlatformChoiceHelp, TheHelpSaysWhichPlatformIsUsed) {
  const forms::CommandLine help = forms::parseCommandLine(
      Form1::project(), std::vector<std::string>{"--help"}, forms::qt::platformHelp());
  for (const char* word : {"X11", "Wayland", "DISPLAY", "QT_QPA_PLATFORM"})
    EXPECT_NE(help.output.find(word), std::string::npos) << word << " in\n" << help.output;
}

}  // namespace
