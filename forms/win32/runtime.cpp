// The platform steps of the run on Win32: the command line as the system holds it, and the
// channel that reaches the user of a windowed program.

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/command_line.h"
#include "forms/form.h"
#include "forms/realisation.h"
#include "forms/start.h"
#include "forms/win32/platform.h"
#include "forms/win32/text.h"
#include "forms/win32/window.h"

namespace forms {

using win32::FormWindow;
using win32::utf8;
using win32::wide;

namespace {

// Whether the command line holds anything after the program's name. The name runs to the
// next quotation mark if it starts with one, and otherwise to the first blank or tab.
bool hasArguments(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"')
      ++line;
    if (*line == L'"')
      ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t')
      ++line;
  }
  while (*line == L' ' || *line == L'\t')
    ++line;
  return *line != L'\0';
}

// The arguments as the system holds them, UTF-16, each as UTF-8, without the program's name.
// The system's splitter lives in shell32, which is large and brings more libraries along, so
// it is loaded only for a command line that holds arguments, not on every start.
std::vector<std::string> commandLineArguments() {
  const wchar_t* const line = GetCommandLineW();
  if (!hasArguments(line))
    return {};
  using Split = LPWSTR*(WINAPI*)(LPCWSTR, int*);
  const HMODULE shell32 = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const FARPROC found =
      shell32 != nullptr ? GetProcAddress(shell32, "CommandLineToArgvW") : nullptr;
  if (found == nullptr)
    throw std::runtime_error("the system's command-line splitter cannot be loaded");
  const auto split = reinterpret_cast<Split>(reinterpret_cast<void (*)()>(found));
  int count = 0;
  LPWSTR* arguments = split(line, &count);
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
  if (stream == Stream::Console && std::fputs((line + "\n").c_str(), stderr) >= 0 &&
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
      // The system sends WM_DPICHANGED and never posts it: a posted one came from another
      // program, and its rectangle from nowhere.
      if (message.message == WM_DPICHANGED)
        continue;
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
  try {
    sayError(project, connectStandardStreams().error, startErrorLine(project.name, error));
  } catch (...) {
    // Not even the line could be made; there is nowhere else to tell it.
  }
}

}  // namespace forms
