// The platform steps of the run in memory: nothing to check and nothing to start. The event
// loop handles the input that waits, which nobody makes for the program on its own, and ends
// when none is left or the window is closed.

#include <memory>
#include <string>
#include <vector>

#include "forms/command_line.h"
#include "forms/null/window.h"
#include "forms/realisation.h"
#include "forms/start.h"

namespace forms {

namespace {

class NullToolkit final : public Toolkit {
 public:
  std::unique_ptr<RealisedWindow> buildWindow(Form& form,
                                              const ProjectDescription& project) override {
    return std::make_unique<null::FormWindow>(form, project.name);
  }

  int runEventLoop(RealisedWindow& realised) override {
    static_cast<null::FormWindow&>(realised).runUntilIdle();
    return 0;
  }
};

}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string environmentHelp() {
  return {};
}

int answerOnPlatform(const CommandLine& commandLine, const ProjectDescription& project) {
  return answerCommandLine(commandLine, project.name);
}

std::unique_ptr<Toolkit> startToolkit(const ProjectDescription&, int, char**) {
  return std::make_unique<NullToolkit>();
}

void reportStartError(const ProjectDescription& project, const StartError& error) noexcept {
  writeStartError(project.name, error);
}

}  // namespace forms
