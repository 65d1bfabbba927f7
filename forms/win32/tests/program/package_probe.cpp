// A probe for the tests of the Windows installer (scripts/test-windows-package.sh), which run it
// under Wine. It does what the shell of Windows does with what the installer leaves behind, and
// prints what it finds, so that the test script compares it with what it expects:
//
//   fine-color-package-probe run COMMAND-LINE
//     runs the command line, as "Apps & features" runs an uninstall command (with no console
//     and no standard handles), and waits until it and every process that it started have
//     ended; exits with the command's exit code, or with 3 when a process of it crashed or it
//     did not end in time. (A script cannot wait so; it runs the uninstaller in place with _?=,
//     as the README shows, and the test does that too.)
//   fine-color-package-probe shortcut LINK
//     prints the target, arguments, working folder, icon, show state and description of a
//     shortcut (.lnk), one "name=value" line each
//   fine-color-package-probe licence INSTALLER
//     starts the installer as a person would, goes on from its welcome page and prints the text
//     of its licence page; then ends the installer, which has installed nothing yet
//
// Texts come out as UTF-8, with the line ends exactly as the system gave them.

#include <windows.h>
// The lean Windows headers leave the parts for COM and the shell out; they come here.
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "forms/win32/text.h"

namespace {

using forms::win32::utf8;
using Clock = std::chrono::steady_clock;

// How long a command or the installer's window may take; the tests fail rather than hang.
constexpr auto kPatience = std::chrono::seconds(60);

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

struct ComReleaser {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <class Interface>
using Com = std::unique_ptr<Interface, ComReleaser>;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + " (error " + std::to_string(GetLastError()) + ")");
}

void check(HRESULT result, const char* what) {
  if (FAILED(result))
    throw std::runtime_error(std::string(what) + " failed (HRESULT " +
                             std::to_string(static_cast<unsigned long>(result)) + ")");
}

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// The processes of the command and of everything it starts belong to one job, whose completion
// port tells when the last of them has ended. The uninstaller of an NSIS installer copies
// itself to the temporary folder, starts the copy and ends at once; only the copy's end means
// that the uninstall is done.
int run(std::wstring commandLine) {
  const Handle job(CreateJobObjectW(nullptr, nullptr));
  if (!job)
    fail("CreateJobObject");
  const Handle port(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  if (!port)
    fail("CreateIoCompletionPort");
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{};
  association.CompletionKey = job.get();
  association.CompletionPort = port.get();
  if (!SetInformationJobObject(job.get(), JobObjectAssociateCompletionPortInformation, &association,
                               sizeof association))
    fail("SetInformationJobObject");
  // Whatever is still running when the probe gives up ends with it.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof limits))
    fail("SetInformationJobObject");

  // The process starts suspended, so that it is in the job before it can start another.
  // As the shell starts it: with no console and no standard handles.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED | DETACHED_PROCESS, nullptr, nullptr, &startup, &started))
    fail("CreateProcess of " + utf8(commandLine));
  const Handle process(started.hProcess);
  const Handle thread(started.hThread);
  if (!AssignProcessToJobObject(job.get(), process.get())) {
    TerminateProcess(process.get(), 3);
    fail("AssignProcessToJobObject");
  }
  ResumeThread(thread.get());

  bool crashed = false;
  const auto deadline = Clock::now() + kPatience;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    DWORD message = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED detail = nullptr;
    if (left <= 0 ||
        !GetQueuedCompletionStatus(port.get(), &message, &key, &detail, static_cast<DWORD>(left))) {
      std::fprintf(stderr, "package-probe: %s did not end in time\n", utf8(commandLine).c_str());
      return 3;
    }
    if (key != reinterpret_cast<ULONG_PTR>(job.get()))
      continue;
    if (message == JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS)
      crashed = true;
    if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO)
      break;
  }
  if (crashed) {
    std::fprintf(stderr, "package-probe: a process of %s crashed\n", utf8(commandLine).c_str());
    return 3;
  }
  DWORD status = 0;
  if (!GetExitCodeProcess(process.get(), &status))
    fail("GetExitCodeProcess");
  return static_cast<int>(status);
}

// Reads a shortcut through the shell's own shortcut object.
int shortcut(const std::wstring& path) {
  check(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), "CoInitializeEx");
  IShellLinkW* rawLink = nullptr;
  check(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                         reinterpret_cast<void**>(&rawLink)),
        "creating a shell link");
  const Com<IShellLinkW> link(rawLink);
  IPersistFile* rawFile = nullptr;
  check(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile)),
        "asking the shell link for its file");
  const Com<IPersistFile> file(rawFile);
  check(file->Load(path.c_str(), STGM_READ), "loading the shortcut");

  std::vector<wchar_t> buffer(32768);
  const int size = static_cast<int>(buffer.size());
  auto line = [&](const char* name, HRESULT result) {
    check(result, name);
    print(std::string(name) + "=" + utf8(buffer.data()) + "\n");
  };
  line("target", link->GetPath(buffer.data(), size, nullptr, SLGP_RAWPATH));
  line("arguments", link->GetArguments(buffer.data(), size));
  line("directory", link->GetWorkingDirectory(buffer.data(), size));
  int index = 0;
  check(link->GetIconLocation(buffer.data(), size, &index), "icon");
  print("icon=" + utf8(buffer.data()) + "," + std::to_string(index) + "\n");
  int show = 0;
  check(link->GetShowCmd(&show), "show");
  print("show=" + std::to_string(show) + "\n");
  line("description", link->GetDescription(buffer.data(), size));
  return 0;
}

struct WindowSearch {
  DWORD process;
  HWND found;
};

// The installer's visible top-level window: the dialog that NSIS shows its pages in.
HWND installerWindow(DWORD process) {
  WindowSearch search{process, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto* s = reinterpret_cast<WindowSearch*>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != s->process || !IsWindowVisible(window) || GetWindow(window, GW_OWNER))
          return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The length of a control's text. The control belongs to another process, so the length is
// asked of the control itself; GetWindowTextLength would only give its window caption.
std::size_t textLength(HWND control) {
  return static_cast<std::size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0));
}

// A visible rich-edit control among the window's descendants: the licence page's text.
HWND licenceText(HWND window) {
  HWND found = nullptr;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM parameter) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (std::wstring(name).find(L"RichEdit") == std::wstring::npos || !IsWindowVisible(child))
          return TRUE;
        *reinterpret_cast<HWND*>(parameter) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

template <class Found>
auto waitFor(Found found, const char* what) {
  const auto deadline = Clock::now() + kPatience;
  for (;;) {
    if (auto result = found())
      return result;
    if (Clock::now() > deadline)
      throw std::runtime_error(std::string("no ") + what + " in time");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int licence(const std::wstring& installer) {
  std::wstring commandLine = L"\"" + installer + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started))
    fail("CreateProcess of the installer");
  const Handle process(started.hProcess);
  const Handle thread(started.hThread);
  // The installer has installed nothing before its licence is accepted, so it may simply end.
  struct Ender {
    HANDLE process;
    ~Ender() {
      TerminateProcess(process, 0);
      WaitForSingleObject(process, INFINITE);
    }
  } ender{process.get()};

  const HWND window =
      waitFor([&] { return installerWindow(started.dwProcessId); }, "installer window");
  // The welcome page comes first; "Next >" is the dialog's OK button.
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
  const HWND text = waitFor(
      [&]() -> HWND {
        const HWND found = licenceText(window);
        return found && textLength(found) > 0 ? found : nullptr;
      },
      "licence page");
  std::vector<wchar_t> buffer(textLength(text) + 1);
  const LRESULT length = SendMessageW(text, WM_GETTEXT, static_cast<WPARAM>(buffer.size()),
                                      reinterpret_cast<LPARAM>(buffer.data()));
  print(utf8(std::wstring_view(buffer.data(), static_cast<std::size_t>(length))));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The texts go out byte for byte, with no line ends added.
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring command = argc == 3 ? argv[1] : L"";
  try {
    if (command == L"run")
      return run(argv[2]);
    if (command == L"shortcut")
      return shortcut(argv[2]);
    if (command == L"licence")
      return licence(argv[2]);
    std::fprintf(stderr,
                 "usage: fine-color-package-probe run COMMAND-LINE | shortcut LINK | "
                 "licence INSTALLER\n");
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "package-probe: %s\n", error.what());
    return 2;
  }
}
