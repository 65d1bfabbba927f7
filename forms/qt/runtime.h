#pragma once

// Program start: the command line, the application object, the start-up window and the
// message loop.

#include <QStringList>
#include <string>

#include "forms/qt/description.h"

namespace forms {

// What the command line asks for.
struct CommandLine {
  enum class Action { Run, Exit } action = Action::Run;
  int exitCode = 0;
  std::string output;  // For standard output.
  std::string error;   // For standard error: one line.
};

// Reads the arguments (without the program's name). --help and --version, and the toolkit's
// own standard options, are understood; anything else is an error.
CommandLine parseCommandLine(const ProjectDescription& project, const QStringList& arguments);

// Starts the program from its project description: reads the command line, creates the
// application, builds and shows the start-up window and runs the message loop. It returns
// what the message loop returns, or the exit code of a command line that ends at once.
int RuntimeMain(const ProjectDescription& project, int argc, char** argv);

}  // namespace forms
