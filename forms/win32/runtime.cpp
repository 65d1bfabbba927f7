// The platform steps of the run on Win32: the command line as the system holds it, and the
// channel that reaches the user of a windowed program.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "forms/command_line.h"
#include "forms/form.h"
#include "forms/realisation.h"
#include "forms/start.h"
#include "forms/win32/platform.h"
// After the Win32 headers, which it needs.
#include <shellapi.h>

#include "forms/win32/text.h"
#include "forms/win32/window.h"

namespace forms {

using win32::FormWindow;
using win32::utf8;
using win32::wide;

namespace {

// The arguments as the system holds them, UTF-16, each as UTF-8, without the program's name.
std::vector<std::string> commandLineArguments() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr)
    return {};
  std::vector<std::string> result;
  try {
    for (int i = 1; i < count; ++i)
      result.push_back(utf8(arguments[i]));
  } catch (...) {
    LocalFree(arguments);
    throw;
  }
  LocalFree(arguments);
  return result;
}

// Whether a standard handle leads somewhere: a console, a file or a pipe.
bool leadsSomewhere(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Connects standard output and standard error to where a person sees them. The program is a
// windowed one, so it has no console of its own: it uses the handles that it was given, and
// for those it was not given, the console of the program that started it, if there is one.
// False if neither leads anywhere.
bool connectStandardStreams() {
  const bool output = leadsSomewhere(STD_OUTPUT_HANDLE);
  const bool error = leadsSomewhere(STD_ERROR_HANDLE);
  if (output && error)
    return true;
  if (!AttachConsole(ATTACH_PARENT_PROCESS))
    return output || error;
  if (!output)
    std::freopen("CONOUT$", "w", stdout);
  if (!error)
    std::freopen("CONOUT$", "w", stderr);
  return true;
}

// Says what the command line has to say and gives the exit code. Started without a console
// and with nowhere to write, as from a shortcut, the program says it in a message box.
int answer(const CommandLine& commandLine, const ProjectDescription& project) {
  if (connectStandardStreams())
    return answerCommandLine(commandLine, project.name);
  const std::string& text = commandLine.output.empty() ? commandLine.error : commandLine.output;
  MessageBoxW(nullptr, wide(text).c_str(), wide(project.name).c_str(),
              MB_OK | (commandLine.exitCode == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
  return commandLine.exitCode;
}

// The windows and the message loop.
class Win32Toolkit final : public Toolkit {
 public:
  std::unique_ptr<RealisedWindow> buildWindow(Form& form,
                                              const ProjectDescription& project) override {
    win32::registerWindowClasses();
    return std::make_unique<FormWindow>(form, project.name);
  }

  // Tab moves the focus before a message is dispatched; everything else goes to the window it
  // is for.
  int runEventLoop(RealisedWindow& realised) override {
    auto& window = static_cast<FormWindow&>(realised);
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
      if (got == -1)
        return 1;
      if (!window.translateKeyboard(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    return static_cast<int>(message.wParam);
  }
};

}  // namespace

std::vector<std::string> programArguments(int, char**) {
  return commandLineArguments();
}

std::string environmentHelp() {
  return {};
}

int answerOnPlatform(const CommandLine& commandLine, const ProjectDescription& project) {
  return answer(commandLine, project);
}

std::unique_ptr<Toolkit> startToolkit(const ProjectDescription&, int, char**) {
  return std::make_unique<Win32Toolkit>();
}

// Started without a console and with nowhere to write, as from a shortcut, the program says
// it in a message box.
void reportStartError(const ProjectDescription& project, const StartError& error) noexcept {
  if (connectStandardStreams()) {
    writeStartError(project.name, error);
    return;
  }
  try {
    MessageBoxW(nullptr, wide(startErrorLine(project.name, error)).c_str(),
                wide(project.name).c_str(), MB_OK | MB_ICONERROR);
  } catch (...) {
    // Not even the message box could be made; there is nowhere else to tell it.
  }
}

}  // namespace forms
