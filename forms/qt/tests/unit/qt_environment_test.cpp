// The checks of the toolkit's environment, without an application: the scale, the platform
// plugins, and the count of messages that the toolkit makes fatal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cstdlib>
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
  // The index keeps names apart where two values give the same letters: "-1", tenth in the scale
  // list, becomes "9__1", and a value listed twice still gets two names. GoogleTest refuses a
  // suite that has duplicate names.
  std::string name = std::to_string(index) + "_";
  // A null value is spelled "unset" before the loop reads it; an empty one adds nothing and leaves
  // only the index, as in "1_". The cast is needed because std::isalnum has undefined behaviour
  // for a negative char.
  for (const char* c = value != nullptr ? value : "unset"; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}
// Works for a case type whose `value` member is a C string. The index is the position in the
// Values list, so a case inserted in the middle renames those after it, which matters to a test
// filter that spells out a name.
template <class Case>
std::string nameOf(const testing::TestParamInfo<Case>& info) {
  return caseName(info.index, info.param.value);
}

// The message of the StartError that a check raises, or nothing if it passes.
template <class Check>
std::optional<std::string> failure(Check check) {
  // Only a StartError is turned into a message. Another exception passes through and fails the
  // test, so it can't be mistaken for a refusal.
  try {
    check();
  } catch (const forms::StartError& e) {
    // An EXPECT, not an ASSERT: the ASSERT macros return without a value, which a function that
    // returns an optional can't do. The message is thus still compared by the caller when the exit
    // code is wrong.
    EXPECT_EQ(e.exitCode(), forms::kExitUsage);
    return e.what();
  }
  return std::nullopt;
}

// A null value stands for a variable that is not set, which is a different case from one set to
// the empty string.
struct ScaleCase {
  const char* value;
  bool accepted;
};

// A value as a test's name shows it: quoted, every byte outside printable ASCII as \xNN.
void printValue(const char* value, std::ostream* os) {
  // Unset is printed without quotes, so that it differs from the empty string, which prints as ''.
  if (value == nullptr) {
    *os << "unset";
    return;
  }
  *os << '\'';
  for (const char* c = value; *c != '\0'; ++c) {
    // Without the cast, a byte of 0x80 or more could be a negative char, and the shift below would
    // index before the start of the digits.
    const auto byte = static_cast<unsigned char>(*c);
    // The byte 0x1B fails this test and is split into 1 and 11, which prints \x1B. Quotes and
    // backslashes are printable and go out as they are.
    if (byte >= 0x20 && byte < 0x7F) {
      *os << *c;
    } else {
      const char* hex = "0123456789ABCDEF";
      *os << "\\x" << hex[byte >> 4] << hex[byte & 0xF];
    }
  }
  *os << '\'';
}

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// ScaleCase. Without it a failing case would be shown as the raw bytes of the struct, pointers
// included.
void PrintTo(const ScaleCase& c, std::ostream* os) {
  printValue(c.value, os);
}

class ScaleFactorTest : public testing::TestWithParam<ScaleCase> {};

// Runs once for each case in the list below. The suite's class adds nothing of its own; it ties
// this body to the values.
TEST_P(ScaleFactorTest, IsAFiniteNumberFromOneToSixteen) {
  const ScaleCase& c = GetParam();
  const auto message = failure([&] { forms::qt::checkScaleFactor(c.value); });
  // No message means that the value was accepted. For "0.5" there is a message, so the left side
  // is false and matches `accepted`.
  EXPECT_EQ(!message.has_value(), c.accepted) << (c.value ? c.value : "(unset)");
  if (message) {
    EXPECT_EQ(*message, "QT_SCALE_FACTOR must be a number from 1 to 16, but is '" +
                            std::string(c.value) + "'");
  }
}

// The limits themselves pass, and the values just outside them, 0.999 and 16.001, do not. "1e1" is
// 10 and so within the range, while "1e999" is too large for a double. "0x2" is refused although
// strtod would read it as 2, so a plain strtod with a range check would not satisfy this list.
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

// White space is the only thing tolerated beside the number; "2x" in the list above is refused.
TEST(ScaleFactor, AllowsWhiteSpaceAroundTheNumberAsTheToolkitDoes) {
  EXPECT_FALSE(failure([] { forms::qt::checkScaleFactor(" 2\t"); }));
}

TEST(ScaleFactor, ShowsAValueThatCannotBePrintedSafely) {
  // The line feed and the escape character each become one '?', while the printable "[2J" stays,
  // so the value can't break the line or steer a terminal. Comparing the optional itself, not its
  // content, makes a missing message a plain failure.
  EXPECT_EQ(failure([] { forms::qt::checkScaleFactor("2\n\x1b[2J"); }),
            "QT_SCALE_FACTOR must be a number from 1 to 16, but is '2??[2J'");
}

// `supported` is read only where `named` is set; in the accepted cases its value has no effect.
struct PlatformCase {
  const char* value;
  const char* named;  // The key that the error names; nullptr if the value is accepted.
  bool supported;     // Whether that key is one that the program supports.
};

void PrintTo(const PlatformCase& c, std::ostream* os) {
  printValue(c.value, os);
}

class PlatformListTest : public testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformListTest, NamesOnlySupportedAndAvailablePlugins) {
  const PlatformCase& c = GetParam();
  // The list is chosen so that it differs from the supported platforms both ways: "eglfs" is
  // available but not supported, and "minimal" is supported but absent here. The two kinds of
  // error below can therefore be told apart.
  const std::vector<std::string> available = {"eglfs", "offscreen", "wayland", "xcb"};
  const auto message = failure([&] { forms::qt::checkPlatformList(c.value, available); });
  if (c.named == nullptr) {
    // The streamed text is evaluated only when the expectation fails, which is exactly when there
    // is a message to dereference.
    EXPECT_FALSE(message) << *message;
  } else if (c.supported) {
    // ASSERT leaves the test here if there is no message, since the next line dereferences it. The
    // expected list of available plugins omits "eglfs": only those that are also supported are
    // offered to the user.
    ASSERT_TRUE(message) << c.value;
    EXPECT_EQ(*message, "QT_QPA_PLATFORM names the platform plugin '" + std::string(c.named) +
                            "', which is not available (available: offscreen, wayland, xcb)");
  } else {
    // An unsupported name gets this error whether or not its plugin is available, as "eglfs"
    // shows.
    ASSERT_TRUE(message) << c.value;
    EXPECT_EQ(*message, "QT_QPA_PLATFORM names the platform '" + std::string(c.named) +
                            "', which this program does not support (supported: minimal, "
                            "offscreen, wayland, xcb)");
  }
}

// Letter case does not matter, what follows a ':' in an entry is not part of the name, and empty
// entries are skipped. A good first entry does not excuse a bad later one: "xcb;nonsense:x=1" is
// refused for "nonsense". The near misses at the end rule out a comparison by prefix.
INSTANTIATE_TEST_SUITE_P(
    Values, PlatformListTest,
    testing::Values(
        PlatformCase{nullptr, nullptr, true}, PlatformCase{"", nullptr, true},
        PlatformCase{"xcb", nullptr, true}, PlatformCase{"XCB", nullptr, true},
        PlatformCase{"xcb;wayland", nullptr, true},
        PlatformCase{"xcb:nograb;wayland", nullptr, true}, PlatformCase{";xcb;", nullptr, true},
        PlatformCase{":xcb", nullptr, true}, PlatformCase{"offscreen", nullptr, true},
        PlatformCase{"minimal", "minimal", true}, PlatformCase{"nonsense", "nonsense", false},
        PlatformCase{"xcb;nonsense:x=1", "nonsense", false}, PlatformCase{"eglfs", "eglfs", false},
        PlatformCase{"vkkhrdisplay", "vkkhrdisplay", false},
        PlatformCase{"wayland;linuxfb", "linuxfb", false},
        PlatformCase{"wayland-egl", "wayland-egl", false}, PlatformCase{"x\ny\x1b", "x?y?", false},
        // A letter beside the names that are supported.
        PlatformCase{"xc", "xc", false}, PlatformCase{"xcbb", "xcbb", false},
        PlatformCase{"waylan", "waylan", false}, PlatformCase{"offscreen2", "offscreen2", false},
        PlatformCase{"minima", "minima", false}),
    nameOf<PlatformCase>);

// A value made only of separators is an error, whereas an empty one counts as unset and passes in
// the list above.
TEST(PlatformList, ThatNamesNoPluginIsAnError) {
  const std::vector<std::string> available = {"xcb"};
  EXPECT_EQ(failure([&] { forms::qt::checkPlatformList(";:", available); }),
            "QT_QPA_PLATFORM is ';:', which names no platform plugin (available: xcb)");
  // "eglfs" must not appear in the message although it is available, because the program would
  // refuse it too.
  const std::vector<std::string> withUnsupported = {"eglfs", "xcb"};
  EXPECT_EQ(failure([&] { forms::qt::checkPlatformList(";:", withUnsupported); }),
            "QT_QPA_PLATFORM is ';:', which names no platform plugin (available: xcb)");
  // With no plugins at all the message has its own wording in place of an empty list.
  EXPECT_EQ(failure([&] { forms::qt::checkPlatformList("xcb", {}); }),
            "QT_QPA_PLATFORM names the platform plugin 'xcb', which is not available (none is "
            "available)");
}

// The result depends on the plugins installed where the test runs, so the test checks the order,
// the uniqueness and two required keys rather than the full list.
TEST(PlatformList, AvailablePluginsAreReadFromTheirMetadata) {
  const std::vector<std::string> keys = forms::qt::availablePlatforms();
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // adjacent_find sees only equal neighbours; that is enough to rule out duplicates because the
  // keys are sorted.
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  // The build needs these two, and a key need not be the plugin's file name.
  EXPECT_NE(std::find(keys.begin(), keys.end(), "offscreen"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "xcb"), keys.end());
}

// A check of one variable: its value, and the start of the error, or nullptr if it passes.
struct VariableCase {
  const char* value;
  // expectFailure compares this with the whole message, so a case must give the full text. Only
  // the pointer is kept: the string behind it must outlive the tests.
  const char* error;
};

void PrintTo(const VariableCase& c, std::ostream* os) {
  printValue(c.value, os);
}

// The message of the StartError that a check raises, with its exit code.
template <class Check>
std::optional<std::string> failureWithCode(Check check, int exitCode) {
  // Does the same as `failure`, but the caller names the exit code, since a bad display and a bad
  // setting end the start with different codes.
  try {
    check();
  } catch (const forms::StartError& e) {
    EXPECT_EQ(e.exitCode(), exitCode);
    return e.what();
  }
  return std::nullopt;
}

// Returns void because ASSERT_TRUE needs that. A failed ASSERT leaves only this function, not the
// test that called it.
void expectFailure(const std::optional<std::string>& message, const VariableCase& c) {
  if (c.error == nullptr) {
    EXPECT_FALSE(message) << c.value << ": " << *message;
  } else {
    ASSERT_TRUE(message) << c.value;
    EXPECT_EQ(*message, c.error) << c.value;
  }
}

class DisplayNameTest : public testing::TestWithParam<VariableCase> {};

// A bad DISPLAY is reported as a start that cannot go ahead, kExitCannotStart, not as wrong usage.
TEST_P(DisplayNameTest, IsHostColonDisplayDotScreen) {
  const VariableCase& c = GetParam();
  expectFailure(
      failureWithCode([&] { forms::qt::checkDisplayName(c.value); }, forms::kExitCannotStart), c);
}

constexpr const char* kNotADisplay =
    "DISPLAY is not an X display name of the form host:display.screen: ";
// This and the next three are named strings, not temporaries, because the cases below hold their
// c_str() pointers until the tests have run.
const std::string kNoColon = std::string(kNotADisplay) + "it has no ':' before the display number";
const std::string kBadDisplay =
    std::string(kNotADisplay) + "the display number is not a whole number from 0 to 2147483647";
const std::string kBadScreen =
    std::string(kNotADisplay) + "the screen number is not a whole number from 0 to 2147483647";
const std::string kBadHost =
    std::string(kNotADisplay) + "its host name holds a space or a control character";

// The last colon ends the host, so "::1:0" is host "::1" and display 0. The first dot after it
// ends the display: ":0.0.0" has the good display 0 and the bad screen "0.0", hence the screen's
// error. 2147483647 is the largest value of a 32-bit int, and one more is refused for either
// number. A missing screen is fine, but a dot with nothing after it is not.
INSTANTIATE_TEST_SUITE_P(
    Values, DisplayNameTest,
    testing::Values(
        VariableCase{nullptr, nullptr}, VariableCase{"", nullptr}, VariableCase{":0", nullptr},
        VariableCase{":1.0", nullptr}, VariableCase{":80.2", nullptr},
        VariableCase{"localhost:10.0", nullptr}, VariableCase{"unix:0", nullptr},
        VariableCase{"[::1]:0", nullptr}, VariableCase{"::1:0", nullptr},
        VariableCase{"tcp/example.org:3", nullptr}, VariableCase{":2147483647.2147483647", nullptr},
        VariableCase{":80.-1", kBadScreen.c_str()}, VariableCase{":0.", kBadScreen.c_str()},
        VariableCase{":0.x", kBadScreen.c_str()}, VariableCase{":0.0.0", kBadScreen.c_str()},
        VariableCase{":0.2147483648", kBadScreen.c_str()},
        VariableCase{":0.+1", kBadScreen.c_str()}, VariableCase{":-1", kBadDisplay.c_str()},
        VariableCase{":", kBadDisplay.c_str()}, VariableCase{":.0", kBadDisplay.c_str()},
        VariableCase{":x", kBadDisplay.c_str()}, VariableCase{":99999999999", kBadDisplay.c_str()},
        VariableCase{":2147483648", kBadDisplay.c_str()}, VariableCase{":0 ", kBadDisplay.c_str()},
        VariableCase{"0", kNoColon.c_str()}, VariableCase{"garbage", kNoColon.c_str()},
        VariableCase{"bad\n\x1b[2J:0", kBadHost.c_str()},
        VariableCase{"a host:0", kBadHost.c_str()},
        VariableCase{":2147483648", kBadDisplay.c_str()}),
    nameOf<VariableCase>);

class ShellIntegrationTest : public testing::TestWithParam<VariableCase> {};

// Unlike a bad DISPLAY, a bad shell is an error of usage, so the exit code expected is kExitUsage.
TEST_P(ShellIntegrationTest, IsTheXdgShellOnly) {
  const VariableCase& c = GetParam();
  expectFailure(
      failureWithCode([&] { forms::qt::checkShellIntegration(c.value); }, forms::kExitUsage), c);
}

// The value is a list separated by ';', in which each name has to be supported. An empty value
// passes as unset, but ";" is set and names nothing, which is an error. Letter case counts here,
// in contrast to the platform names: "XDG-SHELL" is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, ShellIntegrationTest,
    testing::Values(
        VariableCase{nullptr, nullptr}, VariableCase{"", nullptr},
        VariableCase{"xdg-shell", nullptr}, VariableCase{"xdg-shell;xdg-shell", nullptr},
        VariableCase{"ivi-shell",
                     "QT_WAYLAND_SHELL_INTEGRATION names the shell 'ivi-shell', "
                     "which this program does not support (supported: xdg-shell)"},
        VariableCase{"wl-shell",
                     "QT_WAYLAND_SHELL_INTEGRATION names the shell 'wl-shell', "
                     "which this program does not support (supported: xdg-shell)"},
        VariableCase{"qt-shell",
                     "QT_WAYLAND_SHELL_INTEGRATION names the shell 'qt-shell', "
                     "which this program does not support (supported: xdg-shell)"},
        VariableCase{"fullscreen-shell-v1",
                     "QT_WAYLAND_SHELL_INTEGRATION names the shell 'fullscreen-shell-v1', which "
                     "this program does not support (supported: xdg-shell)"},
        VariableCase{"xdg-shell;nonsense",
                     "QT_WAYLAND_SHELL_INTEGRATION names the shell 'nonsense', which this "
                     "program does not support (supported: xdg-shell)"},
        VariableCase{";", "QT_WAYLAND_SHELL_INTEGRATION names no shell (supported: xdg-shell)"},
        VariableCase{"xdg-shel",
                     "QT_WAYLAND_SHELL_INTEGRATION names the shell 'xdg-shel', which "
                     "this program does not support (supported: xdg-shell)"},
        VariableCase{"xdg-shell-v6",
                     "QT_WAYLAND_SHELL_INTEGRATION names the shell "
                     "'xdg-shell-v6', which this program does not support "
                     "(supported: xdg-shell)"},
        VariableCase{"XDG-SHELL",
                     "QT_WAYLAND_SHELL_INTEGRATION names the shell 'XDG-SHELL', "
                     "which this program does not support (supported: xdg-shell)"}),
    nameOf<VariableCase>);

class LoggingConfigurationTest : public testing::TestWithParam<VariableCase> {};

// The content of the file plays no part: "/etc/passwd" holds no logging rules and still passes,
// because it is a regular file that can be read.
TEST_P(LoggingConfigurationTest, IsAReadableRegularFile) {
  const VariableCase& c = GetParam();
  expectFailure(
      failureWithCode([&] { forms::qt::checkLoggingConfiguration(c.value); }, forms::kExitUsage),
      c);
}

constexpr const char* kLoggingDevice =
    "QT_LOGGING_CONF must name a readable file of logging rules, but it names a device, a pipe "
    "or a folder";

// The devices matter because reading "/dev/zero" or "/dev/urandom" to the end would not finish.
// "/dev/null" does end at once, but it gets the same answer for not being a regular file.
INSTANTIATE_TEST_SUITE_P(
    Values, LoggingConfigurationTest,
    testing::Values(VariableCase{nullptr, nullptr}, VariableCase{"", nullptr},
                    VariableCase{"/etc/passwd", nullptr}, VariableCase{"/dev/zero", kLoggingDevice},
                    VariableCase{"/dev/urandom", kLoggingDevice},
                    VariableCase{"/dev/null", kLoggingDevice}, VariableCase{"/", kLoggingDevice},
                    VariableCase{"/nonexistent/rules.ini",
                                 "QT_LOGGING_CONF must name a readable file of logging rules, but "
                                 "there is no such file"}),
    nameOf<VariableCase>);

// A file descriptor that the test opens, closed again at the end of the test.
class OpenFile {
 public:
  // Takes over the descriptor, which the caller must not close itself. A negative number, as a
  // failed open returns, is accepted.
  explicit OpenFile(int fd) : fd_(fd) {}
  // Copies are forbidden because two owners would close the same number twice, and the second
  // close could hit a file opened in between.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd_ >= 0)
      close(fd_);
  }
  // The decimal form in which WAYLAND_SOCKET carries a descriptor.
  std::string number() const { return std::to_string(fd_); }

 private:
  int fd_;
};

TEST(WaylandSocket, MustBeASocketWhereItIsAnOpenFile) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // Both ends are handed over as soon as the pipe exists, so that they are closed even if a later
  // ASSERT leaves the test.
  const OpenFile readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);
  int socketEnds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socketEnds), 0);
  const OpenFile ours(socketEnds[0]), theirs(socketEnds[1]);
  const OpenFile file(open("/etc/passwd", O_RDONLY));
  // The check receives this line from its caller and must raise it unchanged. The 5 in it is only
  // text and has no relation to the descriptors opened here.
  const std::string line = "cannot open a display (WAYLAND_SOCKET is '5')";
  auto check = [&](const std::string& value) {
    return failureWithCode([&] { forms::qt::checkWaylandSocket(value.c_str(), line); },
                           forms::kExitCannotStart);
  };
  // The pipe and the file are refused, with the line given.
  EXPECT_EQ(check(writeEnd.number()), line);
  EXPECT_EQ(check(file.number()), line);
  // A socket is the library's to try; so is anything that is no open file, which it refuses.
  EXPECT_FALSE(check(ours.number()));
  // These values either are no number, do not fit an int, or name no open file. The case "99999"
  // relies on the test process having no descriptor of that number.
  for (const char* value : {"", "x", "-1", "99999", "1x", "99999999999999999999"})
    EXPECT_FALSE(check(value)) << value;
  // Tested apart from the others because `check` takes a std::string, which can't be made from a
  // null pointer.
  EXPECT_FALSE(failureWithCode([&] { forms::qt::checkWaylandSocket(nullptr, line); },
                               forms::kExitCannotStart));
}

TEST(GenericPlugins, AreRefusedWhateverTheyName) {
  EXPECT_FALSE(failure([] { forms::qt::checkGenericPlugins(nullptr); }));
  EXPECT_FALSE(failure([] { forms::qt::checkGenericPlugins(""); }));
  // The message is the same for each value and does not repeat it; a real plugin and an invented
  // name are treated alike.
  for (const char* value : {"evdevtouch:/dev/null", "tuiotouch", "x"}) {
    EXPECT_EQ(failure([&] { forms::qt::checkGenericPlugins(value); }),
              "QT_QPA_GENERIC_PLUGINS is not supported: the window needs no generic input plugin "
              "(unset it)");
  }
}

struct CountdownCase {
  const char* value;
  int fatal;  // Which message, counted from 1, the toolkit makes fatal; 0 for none of ten.
};

void PrintTo(const CountdownCase& c, std::ostream* os) {
  printValue(c.value, os);
}

class FatalCountdownTest : public testing::TestWithParam<CountdownCase> {};

// Text that is no number ("abc", "2x") and a number too large both make the first message fatal,
// while zero and negative numbers make none so. "0x3" is read as hexadecimal, and white space
// around the number is allowed.
TEST_P(FatalCountdownTest, EndsWhereTheToolkitEnds) {
  const CountdownCase& c = GetParam();
  forms::qt::FatalCountdown countdown(c.value);
  int fatal = 0;
  // Each call of next() stands for one message. With "3" it answers false, false, true, so the
  // loop stops with `fatal` at 3. A countdown longer than ten would look the same as none.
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

// Sets a variable of this process for as long as it lives, and puts back what was there.
class ScopedVariable {
 public:
  // Keeps the pointer to the name, not a copy, so the name must live as long as the object; the
  // callers here pass literals.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The old value is copied because the setenv below may invalidate what getenv returned.
    if (const char* old = std::getenv(name))
      old_ = old;
    // A null value removes the variable, which is not the same as setting it to an empty string.
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  // An empty `old_` means that the variable was not set before, so it is removed again. Objects
  // for the same variable undo themselves in reverse order, which lets one be nested inside
  // another.
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The depth of the window's screen: 15 bits per pixel, the least, and more show the colours;
// 14 and less are refused, with exit code 1, in the start's whole line.
TEST(ScreenDepth, IsFifteenBitsOrMore) {
  for (const int bits : {15, 16, 24, 30, 32})
    EXPECT_FALSE(
        failureWithCode([&] { forms::qt::checkScreenDepth(bits); }, forms::kExitCannotStart))
        << bits;
  // 14 is the highest depth refused, right below the lowest accepted; 0 must be refused as well.
  for (const int bits : {14, 12, 8, 1, 0}) {
    EXPECT_EQ(failureWithCode([&] { forms::qt::checkScreenDepth(bits); }, forms::kExitCannotStart),
              "needs a display of 15 or more bits per pixel")
        << bits;
  }
}

// Which display variables the start checks follows the platforms that will be tried, in their
// order: DISPLAY wherever X11 is tried, WAYLAND_SOCKET only where Wayland is tried before X11
// or without it.
struct PlatformOrderCase {
  const char* value;  // QT_QPA_PLATFORM.
  bool checksDisplay;
  bool checksWaylandSocket;
};

void PrintTo(const PlatformOrderCase& c, std::ostream* os) {
  printValue(c.value, os);
}

class DisplayCheckTest : public testing::TestWithParam<PlatformOrderCase> {};

TEST_P(DisplayCheckTest, FollowsThePlatformsInTheirOrder) {
  const PlatformOrderCase& c = GetParam();
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const OpenFile readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);
  // checkDisplay takes no arguments and reads the environment, so the variables have to be in
  // place before `check` is called and stay until it returns.
  const ScopedVariable platform("QT_QPA_PLATFORM", c.value);
  // Unset so that the line expected for the socket is the same wherever the test runs.
  const ScopedVariable display("WAYLAND_DISPLAY", nullptr);
  auto check = [] {
    return failureWithCode([] { forms::qt::checkDisplay(); }, forms::kExitCannotStart);
  };
  {
    // A DISPLAY of the wrong form, and no WAYLAND_SOCKET.
    const ScopedVariable x("DISPLAY", "garbage"), socket("WAYLAND_SOCKET", nullptr);
    // This DISPLAY is wrong wherever it is looked at, so the presence of a message shows whether
    // the start looked at it.
    const auto message = check();
    if (c.checksDisplay) {
      EXPECT_EQ(message,
                "DISPLAY is not an X display name of the form host:display.screen: it has no ':' "
                "before the display number");
    } else {
      EXPECT_FALSE(message) << *message;
    }
  }
  {
    // A good DISPLAY, and a WAYLAND_SOCKET that names a pipe.
    const std::string pipeNumber = writeEnd.number();
    // With a DISPLAY of the right form, only the socket is left to cause an error, and a pipe is a
    // descriptor that the socket check refuses.
    const ScopedVariable x("DISPLAY", ":0"), socket("WAYLAND_SOCKET", pipeNumber.c_str());
    const auto message = check();
    if (c.checksWaylandSocket) {
      EXPECT_EQ(message, "cannot open a display (WAYLAND_DISPLAY is not set)");
    } else {
      EXPECT_FALSE(message) << *message;
    }
  }
}

// "xcb;wayland" and "wayland;xcb" differ only in order, and just the second has its socket
// checked. "offscreen;wayland" shows that only X11 ahead of Wayland prevents that check. Empty
// entries, options and capitals must not change which platform counts as first.
INSTANTIATE_TEST_SUITE_P(Values, DisplayCheckTest,
                         testing::Values(PlatformOrderCase{"xcb", true, false},
                                         PlatformOrderCase{"XCB", true, false},
                                         PlatformOrderCase{"xcb;wayland", true, false},
                                         PlatformOrderCase{";xcb;wayland", true, false},
                                         PlatformOrderCase{"xcb:nograb;wayland", true, false},
                                         PlatformOrderCase{"wayland;xcb", true, true},
                                         PlatformOrderCase{"wayland:opt;xcb", true, true},
                                         PlatformOrderCase{"wayland", false, true},
                                         PlatformOrderCase{"offscreen;wayland", false, true},
                                         PlatformOrderCase{"offscreen", false, false},
                                         PlatformOrderCase{"minimal", false, false}),
                         nameOf<PlatformOrderCase>);

// Without XDG_RUNTIME_DIR, the start gives it the toolkit's fallback, the temporary folder's
// "runtime-" and the user's name, made for the user alone; a folder of that name is used only
// if it is a folder, not a link, the user's own, and closed to everyone else.
class RuntimeDirectoryTest : public testing::Test {
 protected:
  // A failed ASSERT here keeps the test's body from running, so the tests can rely on `folder_`.
  // The folder itself is not made: each test decides what stands at that path.
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    folder_ = temp_.path().toStdString() + "/runtime-" + user->pw_name;
  }
  // XDG_RUNTIME_DIR after the start has provided it, or nothing.
  std::optional<std::string> provided() {
    // Points the temporary folder at the test's own, so that the fallback is neither looked for
    // nor made in the real one.
    const ScopedVariable temporary("TMPDIR", temp_.path().toUtf8().constData());
    const ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    forms::qt::provideRuntimeDirectory();
    // The value is copied into the result before `runtime` goes out of scope and restores the
    // variable, so what the start has set does not leak into later tests.
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }
  mode_t modeOf(const std::string& path) {
    // lstat does not follow a link, so a link is seen as a link. 0 stands for nothing there; it
    // can't be mistaken for a real entry, whose mode has its type bits set.
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
  }

  // Each test has a fixture object of its own and so begins with an empty folder, which is removed
  // with its content afterwards.
  QTemporaryDir temp_;
  std::string folder_;
};

TEST_F(RuntimeDirectoryTest, MakesTheFallbackForTheUserAlone) {
  EXPECT_EQ(provided(), folder_);
  EXPECT_TRUE(S_ISDIR(modeOf(folder_)));
  // The mask drops the type bits but keeps the set-user-ID, set-group-ID and sticky bits, so the
  // comparison fails if one of those is set too.
  EXPECT_EQ(modeOf(folder_) & 07777, mode_t(0700));
}

TEST_F(RuntimeDirectoryTest, UsesAFallbackThatIsTheUsersAlone) {
  ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  EXPECT_EQ(provided(), folder_);
}

TEST_F(RuntimeDirectoryTest, LeavesAFallbackThatOthersCanEnter) {
  // Each mode has at least one bit beyond 0700. 01700 gives nobody else access, yet is refused for
  // its sticky bit: the permissions have to be exactly 0700.
  for (const mode_t mode : {0710, 0750, 0701, 0707, 0777, 01700}) {
    // Clears the folder of the previous round. In the first round there is none, and the failure
    // is ignored.
    rmdir(folder_.c_str());
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    // The mode is set with chmod because mkdir's is reduced by the umask: with 022, a request for
    // 0777 would give 0755.
    ASSERT_EQ(chmod(folder_.c_str(), mode), 0);
    EXPECT_EQ(provided(), std::nullopt) << std::oct << mode;
  }
}

TEST_F(RuntimeDirectoryTest, LeavesAFallbackThatIsALinkOrAFile) {
  // The target would pass as a fallback itself, being the user's own with mode 0700, so the
  // refusal can come only from the link.
  const std::string target = temp_.path().toStdString() + "/elsewhere";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(symlink(target.c_str(), folder_.c_str()), 0);
  EXPECT_EQ(provided(), std::nullopt);
  // Removes the link, not its target, to free the name for the plain file that follows.
  ASSERT_EQ(unlink(folder_.c_str()), 0);
  const OpenFile file(open(folder_.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_EQ(provided(), std::nullopt);
}

TEST_F(RuntimeDirectoryTest, LeavesAVariableThatIsSet) {
  const ScopedVariable runtime("XDG_RUNTIME_DIR", "/somewhere/else");
  // Called directly, because provided() would unset the variable first.
  forms::qt::provideRuntimeDirectory();
  EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), "/somewhere/else");
  EXPECT_EQ(modeOf(folder_), mode_t(0));
}

// The lines that a start which the toolkit ends says for the messages that it held, each
// whole, in a process of its own: the handler is the process's, and speaks as it ends.
class HeldMessagesTest : public testing::Test {
 protected:
  // In this style the death test's child runs the test program anew instead of only forking, so it
  // starts without a message handler or state left by earlier tests.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Lets the tests log under the category of Qt's X11 plugin without loading it.
Q_LOGGING_CATEGORY(xcbCategory, "qt.qpa.xcb")

TEST_F(HeldMessagesTest, NameTheXDisplayThatCouldNotBeOpened) {
  // The block runs in a child process, so its variables and handler do not reach the other tests.
  // The pattern is matched against the child's standard error and anchored at both ends, which
  // also proves that the toolkit's own wording is not printed beside the line.
  EXPECT_EXIT(
      {
        setenv("DISPLAY", ":987", 1);
        unsetenv("WAYLAND_DISPLAY");
        forms::qt::installMessageHandler("fine-color");
        qCWarning(xcbCategory) << "could not connect to display :987";
        std::exit(1);
      },
      testing::ExitedWithCode(1), "^fine-color: cannot open a display \\(DISPLAY is ':987'\\)\n$");
}

TEST_F(HeldMessagesTest, NameEachDisplayThatWasTriedInTurn) {
  // Two failed attempts must give one line that names both displays, not a line for each.
  EXPECT_EXIT(
      {
        setenv("DISPLAY", ":987", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("WAYLAND_SOCKET");
        forms::qt::installMessageHandler("fine-color");
        qCWarning(xcbCategory) << "could not connect to display :987";
        qWarning("Failed to create wl_display (No such file or directory)");
        std::exit(1);
      },
      testing::ExitedWithCode(1),
      "^fine-color: cannot open a display \\(DISPLAY is ':987'; WAYLAND_DISPLAY is not "
      "set\\)\n$");
}

TEST_F(HeldMessagesTest, EndAtOnceWhereTheWaylandConnectionBreaks) {
  // The warning itself must end the process with code 1. If it returned, _Exit(0) would end the
  // child with code 0 and without its exit handlers, and the test would fail.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        setenv("WAYLAND_DISPLAY", "wayland-9", 1);
        unsetenv("WAYLAND_SOCKET");
        forms::qt::installMessageHandler("fine-color");
        qWarning("The Wayland connection broke. Did the Wayland compositor die?");
        std::_Exit(0);
      },
      testing::ExitedWithCode(1),
      "^fine-color: cannot open a display \\(DISPLAY is not set; WAYLAND_DISPLAY is "
      "'wayland-9'\\)\n$");
}

TEST_F(HeldMessagesTest, NameTheWaylandSocketThatTheStartWasGiven) {
  // The variable is gone when the warning comes, yet the line shows '7', so the handler has to
  // take the value when it is installed. The order of these calls is the point of the test.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        setenv("WAYLAND_SOCKET", "7", 1);
        forms::qt::installMessageHandler("fine-color");
        // The Wayland library removes the variable once it has read it.
        unsetenv("WAYLAND_SOCKET");
        qWarning("Failed to create wl_display (No such file or directory)");
        std::exit(1);
      },
      testing::ExitedWithCode(1),
      "^fine-color: cannot open a display \\(DISPLAY is not set; WAYLAND_SOCKET is "
      "'7'\\)\n$");
}

TEST_F(HeldMessagesTest, SayTheLastWarningOfAStartThatTheToolkitEnded) {
  // The later debug message must not displace the warning, and the first warning must not appear
  // at all.
  EXPECT_EXIT(
      {
        forms::qt::installMessageHandler("fine-color");
        qWarning("the first warning");
        qWarning("the last warning");
        qDebug("a later debug message");
        std::exit(1);
      },
      testing::ExitedWithCode(1), "^fine-color: the last warning\n$");
}

TEST_F(HeldMessagesTest, SayThatTheToolkitGaveNoReason) {
  EXPECT_EXIT(
      {
        forms::qt::installMessageHandler("fine-color");
        std::exit(1);
      },
      testing::ExitedWithCode(1), "^fine-color: the toolkit ended the start without saying why\n$");
}

TEST_F(HeldMessagesTest, AreForgottenWhereTheStartSaysItsOwnLine) {
  // The pattern "^$" demands an empty standard error: after dropMessages neither the held warning
  // nor the line about a missing reason may be said at exit.
  EXPECT_EXIT(
      {
        forms::qt::installMessageHandler("fine-color");
        qWarning("a warning of the failed start");
        forms::qt::dropMessages();
        std::exit(1);
      },
      testing::ExitedWithCode(1), "^$");
}

TEST_F(HeldMessagesTest, EndAtTheWarningThatTheToolkitMakesFatal) {
  // The variable is set before the handler is installed. With 2, the first warning passes and the
  // second ends the process with code 1 before _Exit(0) is reached. Its line feed becomes a space,
  // so that the output remains a single line.
  EXPECT_EXIT(
      {
        setenv("QT_FATAL_WARNINGS", "2", 1);
        forms::qt::installMessageHandler("fine-color");
        qWarning("the first warning");
        qWarning("the second warning\nover two lines");
        std::_Exit(0);
      },
      testing::ExitedWithCode(1), "^fine-color: the second warning over two lines\n$");
}

}  // namespace
