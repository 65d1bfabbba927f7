#include "forms/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "forms/command_line.h"
#include "forms/form.h"
#include "forms/streams.h"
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

// Where standard output and standard error lead: a handle of the program's own, the console
// of the program that started it, or nowhere.
enum class Stream { Handle, Console, Nowhere };
struct Streams {
  Stream output;
  Stream error;
};

// Connects standard output and standard error to where a person sees them. The program is a
// windowed one, so it has no console of its own: it uses the handles that it was given, and
// for those it was not given, the console of the program that started it, if there is one.
Streams connectStandardStreams() {
  auto handle = [](DWORD which) {
    return leadsSomewhere(which) ? Stream::Handle : Stream::Nowhere;
  };
  Streams streams{handle(STD_OUTPUT_HANDLE), handle(STD_ERROR_HANDLE)};
  if ((streams.output == Stream::Handle && streams.error == Stream::Handle) ||
      !AttachConsole(ATTACH_PARENT_PROCESS))
    return streams;
  if (streams.output == Stream::Nowhere && std::freopen("CONOUT$", "w", stdout) != nullptr)
    streams.output = Stream::Console;
  if (streams.error == Stream::Nowhere && std::freopen("CONOUT$", "w", stderr) != nullptr)
    streams.error = Stream::Console;
  return streams;
}

// Says one line of error on standard error if it takes it, and otherwise in a message box, so
// that it is never lost. A handle can lead to a file that cannot be written, and the C
// runtime of a windowed program reports such writes as done: the handle is written itself.
void sayError(const ProjectDescription& project, Stream stream, const std::string& line) {
  if (stream == Stream::Console && std::fprintf(stderr, "%s\n", line.c_str()) >= 0 &&
      std::fflush(stderr) == 0)
    return;
  if (stream == Stream::Handle) {
    const std::string text = line + "\r\n";
    DWORD written = 0;
    if (WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                  &written, nullptr) &&
        written == text.size())
      return;
  }
  MessageBoxW(nullptr, wide(line).c_str(), wide(project.name).c_str(), MB_OK | MB_ICONERROR);
}

// Says what the command line has to say and gives the exit code, which is the command line's
// wherever its text goes. Without a stream for it, as when started from a shortcut, the
// program says it in a message box.
int answer(const CommandLine& commandLine, const ProjectDescription& project) {
  const Streams streams = connectStandardStreams();
  if (!commandLine.error.empty()) {
    sayError(project, streams.error, commandLine.error);
    return commandLine.exitCode;
  }
  if (streams.output != Stream::Nowhere)
    return answerCommandLine(commandLine, project.name);
  MessageBoxW(nullptr, wide(commandLine.output).c_str(), wide(project.name).c_str(),
              MB_OK | MB_ICONINFORMATION);
  return commandLine.exitCode;
}

// Tells of a failure before the message loop runs, where the user can see it, and exits.
[[noreturn]] void failToStart(const ProjectDescription& project, const std::string& why) {
  sayError(project, connectStandardStreams().error, std::string(project.name) + ": " + why);
  std::exit(1);
}

}  // namespace

void RuntimeMain(const ProjectDescription& project, int, char**) {
  openClosedStandardStreams();
  CommandLine commandLine;
  try {
    commandLine = parseCommandLine(project, commandLineArguments());
  } catch (const std::exception& e) {
    failToStart(project, std::string("the command line cannot be read: ") + e.what());
  }
  if (commandLine.action == CommandLine::Action::Exit)
    std::exit(answer(commandLine, project));

  int exitCode = 0;
  {
    std::unique_ptr<Form> form;
    std::unique_ptr<FormWindow> window;
    try {
      win32::registerWindowClasses();
      form = project.createStartupForm();
      window = std::make_unique<FormWindow>(*form, project.name);
    } catch (const std::exception& e) {
      failToStart(project, std::string("the window cannot be built: ") + e.what());
    }
    window->show();

    // The message loop. Tab moves the focus before a message is dispatched; everything else
    // goes to the window it is for.
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
      if (got == -1) {
        exitCode = 1;
        break;
      }
      // The system sends WM_DPICHANGED and never posts it: a posted one came from another
      // program, and its rectangle from nowhere.
      if (message.message == WM_DPICHANGED)
        continue;
      if (!window->translateKeyboard(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    if (got == 0)
      exitCode = static_cast<int>(message.wParam);
    // The window goes before its window object.
    window.reset();
    form.reset();
  }
  std::exit(exitCode);
}

}  // namespace forms
