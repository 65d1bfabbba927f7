#include "forms/start.h"

#include <cstdio>
#include <cstdlib>

namespace forms {

void endStart(std::string_view programName, const StartError& error) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(programName.size()), programName.data(),
               error.what());
  std::fflush(stderr);
  std::exit(error.exitCode());
}

}  // namespace forms
