#pragma once

// The command line, which every realisation reads the same way: --help and --version are the
// only arguments. Anything else is an error, and nothing of it reaches a toolkit.

#include <span>
#include <string>
#include <string_view>

#include "forms/description.h"

namespace forms {

// What the command line asks for.
struct CommandLine {
  enum class Action { Run, Exit } action = Action::Run;
  int exitCode = 0;
  std::string output;  // For standard output.
  std::string error;   // For standard error: one line, without its line end.
};

// Reads the arguments (UTF-8, without the program's name). `environmentHelp` is the
// realisation's paragraph on the environment it reads, for --help; empty for none.
CommandLine parseCommandLine(const ProjectDescription& project,
                             std::span<const std::string> arguments,
                             std::string_view environmentHelp = {});

// The help laid out for a proportional font, as a message box shows it. The help's lists of
// options and variables are two columns of a fixed-width font, a name and its description,
// which a proportional font cannot keep aligned; here each name stands on its own line and its
// description, joined into one line that the box wraps, follows on the next, indented. Every
// other line stays as it is.
std::string forProportionalFont(std::string_view help);

// Writes what the command line has to say. Standard output that cannot be written is an
// error: it is said on standard error, and the exit code becomes 1 if it was 0.
int answerCommandLine(const CommandLine& commandLine, std::string_view programName);

}  // namespace forms
