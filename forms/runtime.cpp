#include "forms/runtime.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/command_line.h"
#include "forms/form.h"
#include "forms/realisation.h"
#include "forms/start.h"
#include "forms/streams.h"

namespace forms {

namespace {

// Set once the run has handed its window to an event loop that outlives it.
bool handedToALastingLoop = false;

// What the run keeps for an event loop that outlives it, until the process ends. Declared in
// this order, they go in the opposite one.
struct Kept {
  std::unique_ptr<Toolkit> toolkit;
  std::unique_ptr<Form> form;
  std::unique_ptr<RealisedWindow> window;
};

// The toolkit, the window object and its window, for as long as the event loop runs. Raises
// StartError if any of them cannot be made.
int runWindow(const ProjectDescription& project, int argc, char** argv) {
  // Declared in this order, they go in the opposite one: the window before its window object,
  // and both before the toolkit.
  std::unique_ptr<Toolkit> toolkit = startToolkit(project, argc, argv);
  std::unique_ptr<Form> form;
  std::unique_ptr<RealisedWindow> window;
  try {
    form = project.createStartupForm();
    window = toolkit->buildWindow(*form, project);
  } catch (const StartError&) {
    throw;
  } catch (const std::exception& e) {
    throw StartError(kExitCannotStart, std::string("the window cannot be built: ") + e.what());
  }
  window->open();
  if (toolkit->outlivesTheRun()) {
    static Kept kept;
    kept = {std::move(toolkit), std::move(form), std::move(window)};
    const int exitCode = kept.toolkit->runEventLoop(*kept.window);
    handedToALastingLoop = true;
    return exitCode;
  }
  const int exitCode = toolkit->runEventLoop(*window);
  window.reset();
  form.reset();
  return exitCode;
}

}  // namespace

int runProgram(const ProjectDescription& project, int argc, char** argv) {
  openClosedStandardStreams();
  try {
    CommandLine commandLine;
    try {
      commandLine = parseCommandLine(project, programArguments(argc, argv), environmentHelp());
    } catch (const std::exception& e) {
      throw StartError(kExitCannotStart,
                       std::string("the command line cannot be read: ") + e.what());
    }
    if (commandLine.action == CommandLine::Action::Exit)
      return answerOnPlatform(commandLine, project);
    return runWindow(project, argc, argv);
  } catch (const StartError& e) {
    // The toolkit is gone by now.
    reportStartError(project, e);
    return e.exitCode();
  }
}

void RuntimeMain(const ProjectDescription& project, int argc, char** argv) {
  const int exitCode = runProgram(project, argc, argv);
  // The program's entry returns, and the process goes on with its window, in an event loop
  // that is not the program's.
  if (handedToALastingLoop)
    return;
  std::exit(exitCode);
}

}  // namespace forms
