// The checks of the toolkit's environment, without an application: the scale, the platform
// plugins, and the count of messages that the toolkit makes fatal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "forms/qt/environment.h"
#include "forms/qt/messages.h"
#include "forms/start.h"

namespace {

// A test's name from its index and value, in the letters that a name may hold.
std::string caseName(std::size_t index, const char* value) {
  std::string name = std::to_string(index) + "_";
  for (const char* c = value != nullptr ? value : "unset"; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}
template <class Case>
std::string nameOf(const testing::TestParamInfo<Case>& info) {
  return caseName(info.index, info.param.value);
}

// The message of the StartError that a check raises, or nothing if it passes.
template <class Check>
std::optional<std::string> failure(Check check) {
  try {
    check();
  } catch (const forms::StartError& e) {
    EXPECT_EQ(e.exitCode(), forms::kExitUsage);
    return e.what();
  }
  return std::nullopt;
}

struct ScaleCase {
  const char* value;
  bool accepted;
};

// A value as a test's name shows it: quoted, every byte outside printable ASCII as \xNN.
void printValue(const char* value, std::ostream* os) {
  if (value == nullptr) {
    *os << "unset";
    return;
  }
  *os << '\'';
  for (const char* c = value; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte >= 0x20 && byte < 0x7F) {
      *os << *c;
    } else {
      const char* hex = "0123456789ABCDEF";
      *os << "\\x" << hex[byte >> 4] << hex[byte & 0xF];
    }
  }
  *os << '\'';
}

void PrintTo(const ScaleCase& c, std::ostream* os) {
  printValue(c.value, os);
}

class ScaleFactorTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleFactorTest, IsAFiniteNumberFromOneToSixteen) {
  const ScaleCase& c = GetParam();
  const auto message = failure([&] { forms::qt::checkScaleFactor(c.value); });
  EXPECT_EQ(!message.has_value(), c.accepted) << (c.value ? c.value : "(unset)");
  if (message) {
    EXPECT_EQ(*message, "QT_SCALE_FACTOR must be a number from 1 to 16, but is '" +
                            std::string(c.value) + "'");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ScaleFactorTest,
    testing::Values(ScaleCase{nullptr, true}, ScaleCase{"", true}, ScaleCase{"1", true},
                    ScaleCase{"2", true}, ScaleCase{"1.5", true}, ScaleCase{"16", true},
                    ScaleCase{"+2", true}, ScaleCase{"1e1", true}, ScaleCase{"0", false},
                    ScaleCase{"-1", false}, ScaleCase{"nan", false}, ScaleCase{"inf", false},
                    ScaleCase{"1e-9", false}, ScaleCase{"0.5", false}, ScaleCase{"0.999", false},
                    ScaleCase{"16.001", false}, ScaleCase{"17", false}, ScaleCase{"74", false},
                    ScaleCase{"1e999", false}, ScaleCase{"abc", false}, ScaleCase{"2x", false},
                    ScaleCase{"0x2", false}, ScaleCase{"+", false}),
    nameOf<ScaleCase>);

TEST(ScaleFactor, AllowsWhiteSpaceAroundTheNumberAsTheToolkitDoes) {
  EXPECT_FALSE(failure([] { forms::qt::checkScaleFactor(" 2\t"); }));
}

TEST(ScaleFactor, ShowsAValueThatCannotBePrintedSafely) {
  EXPECT_EQ(failure([] { forms::qt::checkScaleFactor("2\n\x1b[2J"); }),
            "QT_SCALE_FACTOR must be a number from 1 to 16, but is '2??[2J'");
}

struct PlatformCase {
  const char* value;
  const char* missing;  // The key that the error names; nullptr if the value is accepted.
};

void PrintTo(const PlatformCase& c, std::ostream* os) {
  printValue(c.value, os);
}

class PlatformListTest : public testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformListTest, NamesOnlyAvailablePlugins) {
  const PlatformCase& c = GetParam();
  const std::vector<std::string> available = {"offscreen", "wayland", "xcb"};
  const auto message = failure([&] { forms::qt::checkPlatformList(c.value, available); });
  if (c.missing == nullptr) {
    EXPECT_FALSE(message) << *message;
  } else {
    ASSERT_TRUE(message) << c.value;
    EXPECT_EQ(*message, "QT_QPA_PLATFORM names the platform plugin '" + std::string(c.missing) +
                            "', which is not available (available: offscreen, wayland, xcb)");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, PlatformListTest,
    testing::Values(PlatformCase{nullptr, nullptr}, PlatformCase{"", nullptr},
                    PlatformCase{"xcb", nullptr}, PlatformCase{"XCB", nullptr},
                    PlatformCase{"xcb;wayland", nullptr},
                    PlatformCase{"xcb:nograb;wayland", nullptr}, PlatformCase{";xcb;", nullptr},
                    PlatformCase{":xcb", nullptr}, PlatformCase{"nonsense", "nonsense"},
                    PlatformCase{"xcb;nonsense:x=1", "nonsense"},
                    PlatformCase{"wayland-egl", "wayland-egl"}, PlatformCase{"x\ny\x1b", "x?y?"}),
    nameOf<PlatformCase>);

TEST(PlatformList, ThatNamesNoPluginIsAnError) {
  const std::vector<std::string> available = {"xcb"};
  EXPECT_EQ(failure([&] { forms::qt::checkPlatformList(";:", available); }),
            "QT_QPA_PLATFORM is ';:', which names no platform plugin (available: xcb)");
  EXPECT_EQ(failure([&] { forms::qt::checkPlatformList("xcb", {}); }),
            "QT_QPA_PLATFORM names the platform plugin 'xcb', which is not available (none is "
            "available)");
}

TEST(PlatformList, AvailablePluginsAreReadFromTheirMetadata) {
  const std::vector<std::string> keys = forms::qt::availablePlatforms();
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  // The build needs these two, and a key need not be the plugin's file name.
  EXPECT_NE(std::find(keys.begin(), keys.end(), "offscreen"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "xcb"), keys.end());
}

struct CountdownCase {
  const char* value;
  int fatal;  // Which message, counted from 1, the toolkit makes fatal; 0 for none of ten.
};

void PrintTo(const CountdownCase& c, std::ostream* os) {
  printValue(c.value, os);
}

class FatalCountdownTest : public testing::TestWithParam<CountdownCase> {};

TEST_P(FatalCountdownTest, EndsWhereTheToolkitEnds) {
  const CountdownCase& c = GetParam();
  forms::qt::FatalCountdown countdown(c.value);
  int fatal = 0;
  for (int message = 1; message <= 10 && fatal == 0; ++message) {
    if (countdown.next())
      fatal = message;
  }
  EXPECT_EQ(fatal, c.fatal) << (c.value ? c.value : "(unset)");
}

// What the toolkit does with each value was seen from its own count of messages.
INSTANTIATE_TEST_SUITE_P(Values, FatalCountdownTest,
                         testing::Values(CountdownCase{nullptr, 0}, CountdownCase{"", 0},
                                         CountdownCase{"0", 0}, CountdownCase{"-1", 0},
                                         CountdownCase{"1", 1}, CountdownCase{"3", 3},
                                         CountdownCase{"0x3", 3}, CountdownCase{" 2 ", 2},
                                         CountdownCase{"+2", 2}, CountdownCase{"abc", 1},
                                         CountdownCase{"2x", 1}, CountdownCase{"99999999999", 1}),
                         nameOf<CountdownCase>);

}  // namespace
