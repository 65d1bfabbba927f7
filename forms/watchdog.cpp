#include "forms/watchdog.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "forms/start.h"

namespace forms {

StartWatchdog::StartWatchdog(std::string_view programName, std::string_view firstStage,
                             std::chrono::milliseconds limit)
    : programName_(programName), limit_(limit), stage_(firstStage) {
  try {
    thread_ = std::thread([this] { watch(); });
  } catch (const std::system_error& e) {
    throw StartError(kExitCannotStart,
                     std::string("cannot make a thread (") + e.what() +
                         "); the limit on processes (ulimit -u) may leave no room for one");
  }
}

StartWatchdog::~StartWatchdog() {
  done();
  if (thread_.joinable())
    thread_.join();
}

void StartWatchdog::reached(std::string_view stage) {
  const std::lock_guard lock(mutex_);
  stage_ = stage;
}

void StartWatchdog::done() {
  {
    const std::lock_guard lock(mutex_);
    over_ = true;
  }
  changed_.notify_all();
}

void StartWatchdog::watch() {
  std::unique_lock lock(mutex_);
  if (changed_.wait_for(lock, limit_, [this] { return over_; }))
    return;
  const double seconds = std::chrono::duration<double>(limit_).count();
  std::fprintf(stderr, "%s: the window did not show within %g s; the start stopped while %s\n",
               programName_.c_str(), seconds, stage_.c_str());
  std::fflush(stderr);
  // The start is stuck in the toolkit: nothing of it can be unwound or run at exit.
  std::_Exit(kExitCannotStart);
}

}  // namespace forms
