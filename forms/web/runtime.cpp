// The platform steps of the run in a web page. A page has no command line and no environment
// to check; its window is built into the page, and its event loop is the browser's, which the
// program joins: the page calls the window's entry point (window.cpp) for what the user does.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "forms/command_line.h"
#include "forms/realisation.h"
#include "forms/start.h"
#include "forms/web/page.h"
#include "forms/web/window.h"

namespace forms {

namespace {

class PageToolkit final : public Toolkit {
 public:
  std::unique_ptr<RealisedWindow> buildWindow(Form& form,
                                              const ProjectDescription& project) override {
    return std::make_unique<web::PageWindow>(form, project.name);
  }

  // The browser's event loop is already running, and the page calls the window's entry points
  // from it; the program returns from main, and the module, whose runtime is kept when main
  // returns (-sEXIT_RUNTIME=0), stays alive with its window.
  int runEventLoop(RealisedWindow&) override {
    fine_color_page_return_from_main();
    return 0;
  }

  bool outlivesTheRun() const override { return true; }
};

}  // namespace

// The arguments that the module is given are its own, not the user's.
std::vector<std::string> programArguments(int, char**) {
  return {};
}

std::string environmentHelp() {
  return {};
}

// Never asked for, as a page has no command line; the answer would go to the console.
int answerOnPlatform(const CommandLine& commandLine, const ProjectDescription& project) {
  return answerCommandLine(commandLine, project.name);
}

std::unique_ptr<Toolkit> startToolkit(const ProjectDescription&, int, char**) {
  return std::make_unique<PageToolkit>();
}

void reportStartError(const ProjectDescription& project, const StartError& error) noexcept {
  try {
    fine_color_page_start_failed(startErrorLine(project.name, error).c_str());
  } catch (...) {
    std::fputs("the start failed, and that could not be reported\n", stderr);
  }
}

}  // namespace forms
