#include "forms/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "forms/start.h"
#include "forms/text.h"

namespace forms {

CommandLine parseCommandLine(const ProjectDescription& project,
                             std::span<const std::string> arguments,
                             std::string_view environmentHelp) {
  const std::string name(project.name);
  CommandLine result;
  auto fail = [&](const std::string& why) {
    result.action = CommandLine::Action::Exit;
    result.exitCode = kExitUsage;
    result.error = name + ": " + why + " (try '" + name + " --help')";
    return result;
  };

  if (arguments.empty())
    return result;
  const std::string& first = arguments.front();
  if (first == "--help" || first == "-h" || first == "--version") {
    if (arguments.size() > 1)
      return fail("takes nothing after " + first + ", but was given '" + printable(arguments[1]) +
                  "'");
    result.action = CommandLine::Action::Exit;
    if (first == "--version") {
      result.output = name + " " + std::string(project.version) + "\n";
    } else {
      result.output = "Usage: " + name + " [--help] [--version]\n\n" +
                      std::string(project.summary) +
                      "\n\n"
                      "Options:\n"
                      "  -h, --help  Shows this help and exits.\n"
                      "  --version   Shows the version and exits.\n"
                      "\n"
                      "It takes no other arguments.\n";
      if (!environmentHelp.empty())
        result.output.append("\n").append(environmentHelp);
    }
    return result;
  }
  if (first.size() > 1 && first[0] == '-') {
    const std::string_view option = std::string_view(first).substr(first[1] == '-' ? 2 : 1);
    return fail("unknown option '" + printable(option.substr(0, option.find('='))) + "'");
  }
  return fail("takes no arguments, but was given '" + printable(first) + "'");
}

int answerCommandLine(const CommandLine& commandLine, std::string_view programName) {
  int exitCode = commandLine.exitCode;
  if (!commandLine.output.empty()) {
    const bool written =
        std::fputs(commandLine.output.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (!written) {
      const int error = errno;
      const std::string line = std::string(programName) + ": cannot write to standard output: " +
                               (error != 0 ? std::strerror(error) : "unknown error") + "\n";
      std::fputs(line.c_str(), stderr);
      if (exitCode == 0)
        exitCode = 1;
    }
  }
  if (!commandLine.error.empty())
    std::fputs((commandLine.error + "\n").c_str(), stderr);
  return exitCode;
}

}  // namespace forms
