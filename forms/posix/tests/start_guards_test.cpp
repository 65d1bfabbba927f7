// What guards a start before and while the toolkit starts: the standard streams, the resource
// limits and the start watchdog.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include "forms/posix/limits.h"
#include "forms/start.h"
#include "forms/streams.h"
#include "forms/watchdog.h"

namespace {

// Whether a descriptor is open on the null device.
bool onNullDevice(int fd) {
  struct stat opened {
  }, null{};
  return fstat(fd, &opened) == 0 && stat("/dev/null", &null) == 0 &&
         opened.st_rdev == null.st_rdev && S_ISCHR(opened.st_mode);
}

// Each set of closed streams, in a child process: every closed one ends on the null device,
// and the next file opened takes a number above 2.
class ClosedStreamsTest : public testing::TestWithParam<int> {};

TEST_P(ClosedStreamsTest, AreOpenedOnTheNullDevice) {
  const int closed = GetParam();  // A bit for each of 0, 1 and 2.
  EXPECT_EXIT(
      {
        for (int fd = 0; fd < 3; ++fd) {
          if ((closed & (1 << fd)) != 0)
            close(fd);
        }
        forms::openClosedStandardStreams();
        bool good = true;
        for (int fd = 0; fd < 3; ++fd) {
          if ((closed & (1 << fd)) != 0)
            good = good && onNullDevice(fd);
          else
            good = good && fcntl(fd, F_GETFD) != -1;
        }
        const int next = open("/dev/null", O_RDONLY);
        std::_Exit(good && next > 2 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(EverySet, ClosedStreamsTest, testing::Range(0, 8));

TEST(ClosedStreams, AnOpenStreamIsLeftAsItIs) {
  struct stat before {
  }, after{};
  ASSERT_EQ(fstat(STDOUT_FILENO, &before), 0);
  forms::openClosedStandardStreams();
  ASSERT_EQ(fstat(STDOUT_FILENO, &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_dev, after.st_dev);
}

struct LimitCase {
  const char* name;
  std::uint64_t current;
  const char* message;  // nullptr if the limit is enough.
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

class ResourceLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(ResourceLimitTest, NamesTheLimitThatIsTooLow) {
  const forms::posix::ResourceLimit files{RLIMIT_NOFILE, "open files (ulimit -n)", 16, "files", 1};
  const LimitCase& c = GetParam();
  try {
    forms::posix::checkLimit(files, c.current);
    EXPECT_EQ(c.message, nullptr);
  } catch (const forms::StartError& e) {
    ASSERT_NE(c.message, nullptr) << e.what();
    EXPECT_EQ(e.exitCode(), forms::kExitCannotStart);
    EXPECT_STREQ(e.what(), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ResourceLimitTest,
    testing::Values(LimitCase{"None", RLIM_INFINITY, nullptr}, LimitCase{"Enough", 16, nullptr},
                    LimitCase{"Plenty", 1u << 20, nullptr},
                    LimitCase{"OneShort", 15,
                              "the limit on open files (ulimit -n) is 15 files, but the program "
                              "needs at least 16 files"},
                    LimitCase{"Zero", 0,
                              "the limit on open files (ulimit -n) is 0 files, but the program "
                              "needs at least 16 files"}),
    [](const auto& info) { return std::string(info.param.name); });

// The limits that the start checks are those that the README and the manual page give, each
// enough at the least that the program asks for and too low one unit below it, in the words
// that the start says.
struct ThresholdCase {
  int resource;
  std::uint64_t least;     // What the README's table asks for, in the limit's own unit.
  std::uint64_t oneBelow;  // One unit of the limit below it: a file, a byte.
  const char* tooLow;      // What the start says at oneBelow.
};

TEST(ResourceLimits, AreEnoughAtTheLeastAndTooLowOneBelow) {
  const ThresholdCase cases[] = {
      {RLIMIT_NOFILE, 16, 15,
       "the limit on open files (ulimit -n) is 15 files, but the program needs at least 16 "
       "files"},
      {RLIMIT_STACK, 256 * 1024, 256 * 1024 - 1,
       "the limit on stack size (ulimit -s) is 255 KiB, but the program needs at least 256 KiB"},
      {RLIMIT_AS, 262144ull * 1024, 262144ull * 1024 - 1,
       "the limit on address space (ulimit -v) is 262143 KiB, but the program needs at least "
       "262144 KiB"},
  };
  const auto limits = forms::posix::resourceLimits();
  ASSERT_EQ(limits.size(), std::size(cases));
  for (std::size_t i = 0; i < limits.size(); ++i) {
    const forms::posix::ResourceLimit& limit = limits[i];
    const ThresholdCase& c = cases[i];
    SCOPED_TRACE(limit.name);
    EXPECT_EQ(limit.resource, c.resource);
    EXPECT_EQ(limit.least, c.least);
    EXPECT_NO_THROW(forms::posix::checkLimit(limit, c.least));
    try {
      forms::posix::checkLimit(limit, c.oneBelow);
      ADD_FAILURE() << "one below the least is enough";
    } catch (const forms::StartError& e) {
      EXPECT_EQ(e.exitCode(), forms::kExitCannotStart);
      EXPECT_STREQ(e.what(), c.tooLow);
    }
  }
}

// The start reads the limits that the process has: at the least on open files it goes on, and
// one below it stops with the line that names the limit. Each runs in a child of its own,
// whose limit is lowered.
TEST(ResourceLimits, TheStartReadsTheProcesssOwnLimits) {
  auto withOpenFiles = [](rlim_t files) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = files;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
      std::_Exit(3);
    try {
      forms::posix::checkResourceLimits();
    } catch (const forms::StartError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      std::_Exit(e.exitCode());
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(withOpenFiles(16), testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(withOpenFiles(15), testing::ExitedWithCode(1),
              "^the limit on open files \\(ulimit -n\\) is 15 files, but the program needs at "
              "least 16 files\n$");
}

TEST(StartWatchdog, EndsAStartThatDoesNotShowItsWindowInTime) {
  EXPECT_EXIT(
      {
        forms::StartWatchdog watchdog("fine-color", "connecting to the display",
                                      std::chrono::milliseconds(200));
        watchdog.reached("building the window");
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::_Exit(0);
      },
      testing::ExitedWithCode(1),
      "^fine-color: the window did not show within 0.2 s; the start stopped while building the "
      "window\n$");
}

// The README and the manual page promise that a start which has not shown its window within
// 30 s ends; a bound in whole seconds is said without a fraction, as 30 s is.
TEST(StartWatchdog, EndsAStartAfterThirtySecondsInWholeSeconds) {
  EXPECT_EQ(forms::StartWatchdog::kLongestStart, std::chrono::seconds(30));
  EXPECT_EXIT(
      {
        const forms::StartWatchdog watchdog("fine-color", "connecting to the display",
                                            std::chrono::seconds(1));
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::_Exit(0);
      },
      testing::ExitedWithCode(1),
      "^fine-color: the window did not show within 1 s; the start stopped while connecting to "
      "the display\n$");
}

TEST(StartWatchdog, LetsAStartThatEndsInTimeGoOn) {
  EXPECT_EXIT(
      {
        {
          forms::StartWatchdog watchdog("fine-color", "connecting to the display",
                                        std::chrono::milliseconds(200));
          watchdog.done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace
