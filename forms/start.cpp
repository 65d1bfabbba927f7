#include "forms/start.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace forms {

void endStart(std::string_view programName, const StartError& error) {
  std::fputs((std::string(programName) + ": " + error.what() + "\n").c_str(), stderr);
  std::fflush(stderr);
  std::exit(error.exitCode());
}

}  // namespace forms
