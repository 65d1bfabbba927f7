#pragma once

// A start of the program that cannot go on. A realisation raises it while it checks what the
// program starts with: the environment, the display, the window. Program start catches it once
// the toolkit is gone, says it in one line and ends the process with its exit code.

#include <stdexcept>
#include <string>
#include <string_view>

namespace forms {

// The exit codes of a start that fails.
inline constexpr int kExitCannotStart = 1;  // The display, the toolkit or the window fails.
inline constexpr int kExitUsage = 2;        // The command line or the environment is wrong.

class StartError : public std::runtime_error {
 public:
  // `message` is one line, without the program's name and without a line end.
  StartError(int exitCode, const std::string& message)
      : std::runtime_error(message), exitCode_(exitCode) {}

  int exitCode() const noexcept { return exitCode_; }

 private:
  int exitCode_;
};

// Says the error on standard error as "name: message" and ends the process with its code.
[[noreturn]] void endStart(std::string_view programName, const StartError& error);

}  // namespace forms
