#pragma once

// Program start, which each realisation provides: the program's entry hands its project
// description here, and control never comes back.

#include "forms/description.h"

namespace forms {

// Reads the command line, creates the start-up window from the project description, shows it
// and runs the message loop. When the last window is gone, the process ends with the message
// loop's exit code; a command line that asks for help, the version or is wrong ends it at once.
[[noreturn]] void RuntimeMain(const ProjectDescription& project, int argc, char** argv);

}  // namespace forms
