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
  // An option is named as it was typed, with its dashes and without a value joined to it.
  if (first.size() > 1 && first[0] == '-')
    return fail("unknown option '" + printable(std::string_view(first).substr(0, first.find('='))) +
                "'");
  return fail("takes no arguments, but was given '" + printable(first) + "'");
}

std::string forProportionalFont(std::string_view help) {
  constexpr std::string_view kIndent = "    ";
  std::string result;
  // Where the descriptions of the current list begin; 0 outside a list.
  std::size_t column = 0;
  while (!help.empty()) {
    const std::size_t end = help.find('\n');
    const std::string_view line = help.substr(0, end);
    help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);

    const std::size_t start = line.find_first_not_of(' ');
    const std::size_t gap = start == std::string_view::npos ? start : line.find("  ", start);
    const std::size_t description =
        gap == std::string_view::npos ? gap : line.find_first_not_of(' ', gap);
    if (start >= 2 && start != std::string_view::npos && description != std::string_view::npos) {
      // A name and its description.
      result.append(line.substr(start, gap - start)).append("\n");
      result.append(kIndent).append(line.substr(description)).append("\n");
      column = description;
    } else if (column != 0 && start != std::string_view::npos && start >= column) {
      // More of the description above: it goes on in the same line.
      result.pop_back();
      result.append(" ").append(line.substr(start)).append("\n");
    } else {
      result.append(line);
      if (end != std::string_view::npos)
        result.append("\n");
      column = 0;
    }
  }
  return result;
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
