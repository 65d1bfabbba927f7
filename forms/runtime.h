#pragma once

// Program start: the program's entry hands its project description here, and control comes
// back only where the event loop outlives the run (Toolkit::outlivesTheRun), to return from the
// entry. The run is the same for every realisation; the realisation provides only the
// platform steps that it takes (forms/realisation.h).

#include "forms/description.h"

namespace forms {

// The run from the command line to the exit code: reads the command line, and answers it if it
// asks for help or the version or is wrong; otherwise starts the toolkit, creates the start-up
// window object from the project description, builds its window, shows it and runs the event
// loop until the last window is gone, which gives the exit code. The window goes before its
// window object, and both before the toolkit. A start that fails is told in one line, with its
// exit code.
int runProgram(const ProjectDescription& project, int argc, char** argv);

// Ends the process with the exit code of runProgram; or, once runProgram has handed the window to
// an event loop that outlives the run, returns, and the program's entry returns too, without an
// exit code, while the process goes on with the window.
void RuntimeMain(const ProjectDescription& project, int argc, char** argv);

}  // namespace forms
