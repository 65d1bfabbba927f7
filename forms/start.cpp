#include "forms/start.h"

#include <cstdio>

namespace forms {

std::string startErrorLine(std::string_view programName, const StartError& error) {
  return std::string(programName) + ": " + error.what();
}

void writeStartError(std::string_view programName, const StartError& error) noexcept {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(programName.size()), programName.data(),
               error.what());
  std::fflush(stderr);
}

}  // namespace forms
