#pragma once

// A bound on how long the start may take. The toolkit and the libraries under it can wait for
// ever during a start: for a thread that the system would not make, or for a display server
// that never answers. The watchdog ends such a start after a while, in one line that says where
// it stopped, instead of leaving a process without a window that only a kill ends.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace forms {

class StartWatchdog {
 public:
  // The longest a start may take before its window shows.
  static constexpr std::chrono::seconds kLongestStart{30};

  // Starts watching. If the start is not over within `limit`, the process ends with exit code
  // 1 and the line "name: the window did not show within 30 s; the start stopped while
  // <stage>". Raises a StartError if no thread can be made for the watch, as when the limit on
  // processes leaves no room: a start without threads would wait for ever too.
  StartWatchdog(std::string_view programName, std::string_view firstStage,
                std::chrono::milliseconds limit = kLongestStart);
  // Ends the watch: the start is over, well or badly.
  ~StartWatchdog();
  StartWatchdog(const StartWatchdog&) = delete;
  StartWatchdog& operator=(const StartWatchdog&) = delete;

  // What the start does now, as "connecting to the display"; said if it stops there.
  void reached(std::string_view stage);
  // The window shows: the watch is over.
  void done();

 private:
  void watch();

  std::string programName_;
  std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string stage_;
  bool over_ = false;
  std::thread thread_;
};

}  // namespace forms
