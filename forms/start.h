#pragma once

// A start of the program that cannot go on. A realisation raises it while it checks what the
// program starts with: the environment, the display, the window. The run catches it once the
// toolkit is gone, has the realisation say it in one line and ends with its exit code.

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

// The error as the user is told it: "name: message", without a line end.
std::string startErrorLine(std::string_view programName, const StartError& error);

// Writes that line on standard error.
void writeStartError(std::string_view programName, const StartError& error) noexcept;

}  // namespace forms
