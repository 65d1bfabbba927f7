#include "forms/start.h"

#include <cstdio>

namespace forms {

std::string startErrorLine(std::string_view programName, const StartError& error) {
  return std::string(programName) + ": " + error.what();
}

void writeStartError(std::string_view programName, const StartError& error) noexcept {
  // Written in parts, which needs no memory and no formatted printing.
  std::fwrite(programName.data(), 1, programName.size(), stderr);
  std::fputs(": ", stderr);
  std::fputs(error.what(), stderr);
  std::fputs("\n", stderr);
  std::fflush(stderr);
}

}  // namespace forms
