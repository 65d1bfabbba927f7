// What guards a start before and while the toolkit starts: the standard streams, the resource
// limits and the start watchdog.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

TEST(ResourceLimits, ThisProcessHasEnough) {
  EXPECT_NO_THROW(forms::posix::checkResourceLimits());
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
