// Start-up time and memory of the Win32 program against a bare Win32 window of the same
// layout (bare_window.cpp), run under Wine in pairs A B, then B A, and so on, so that each
// program runs first in half of the pairs. Each start gets a second with nothing running
// before it and the same probe pixels. The time runs from the start of the process until the
// first frame is on the screen, read back from the screen: the upper box shows what it shows
// (the picture, or the empty face), and the lower box and the button show the face colour.
// The resident memory (working set) is read at that moment.
//
// fine-color-win32-startup-bench PROGRAM BARE_WINDOW PAIRS

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/statistics.h"

namespace {

struct Start {
  double milliseconds;
  double kibibytes;
};

struct Search {
  DWORD process;
  HWND window;
};

// The visible top-level window of the process, if it has one yet.
HWND windowOf(DWORD process) {
  Search search{process, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto* s = reinterpret_cast<Search*>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->process && IsWindowVisible(window)) {
          s->window = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.window;
}

// Whether the window's first frame is on the screen: the probe pixels, in client pixels, show
// the colours they should. The button's look depends on the theme, which both programs share
// through the same manifest, so its probe only has to show something other than the black of
// a window not yet painted.
bool firstFrameShown(HWND window, COLORREF upperBox) {
  POINT origin{0, 0};
  if (!ClientToScreen(window, &origin))
    return false;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  HDC screen = GetDC(nullptr);
  const auto at = [&](int x, int y) { return GetPixel(screen, origin.x + x, origin.y + y); };
  const bool shown = at(8 + 2 + 5, 8 + 2 + 5) == upperBox &&    // The upper box's inner area.
                     at(8 + 2 + 5, 256 + 2 + 5) == face &&      // The lower box's inner area,
                     at(8 + 2 + 300, 256 + 2 + 200) == face &&  // at both ends.
                     at(336 + 8, 8 + 20) != RGB(0, 0, 0);       // The button.
  ReleaseDC(nullptr, screen);
  return shown;
}

Start startOnce(const std::wstring& program, COLORREF upperBox) {
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const auto begin = std::chrono::steady_clock::now();
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    std::fprintf(stderr, "cannot start %ls (error %lu)\n", program.c_str(), GetLastError());
    std::exit(1);
  }
  HWND window = nullptr;
  Start start{0, 0};
  for (;;) {
    if (window == nullptr)
      window = windowOf(process.dwProcessId);
    if (window != nullptr && firstFrameShown(window, upperBox)) {
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - begin;
      start.milliseconds = took.count();
      PROCESS_MEMORY_COUNTERS memory{};
      memory.cb = sizeof memory;
      if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
        start.kibibytes = static_cast<double>(memory.WorkingSetSize) / 1024;
      break;
    }
    if (std::chrono::steady_clock::now() - begin > std::chrono::seconds(30)) {
      std::fprintf(stderr, "%ls showed no first frame within 30 s\n", program.c_str());
      TerminateProcess(process.hProcess, 1);
      std::exit(1);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
    TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return start;
}

std::wstring widen(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
  wide.resize(static_cast<std::size_t>(n - 1));
  return wide;
}

void report(const char* what, const std::vector<double>& ratios, const char* goal) {
  const bench::Quartiles q = bench::quartiles(ratios);
  std::printf("%s: ratio %.3f (quartiles %.3f to %.3f) (goal %s)\n", what, q.median, q.low, q.high,
              goal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PROGRAM BARE_WINDOW PAIRS\n", argv[0]);
    return 2;
  }
  const std::wstring program = widen(argv[1]), bare = widen(argv[2]);
  const int pairs = std::max(1, std::atoi(argv[3]));
  // The picture's background at its top left, and the face colour of the empty box.
  const COLORREF picture = RGB(0, 128, 255), face = GetSysColor(COLOR_BTNFACE);
  std::vector<double> times, memories, programTimes, bareTimes, programMemory, bareMemory;
  for (int i = 0; i < pairs; ++i) {
    Start a, b;
    if (i % 2 == 0) {
      a = startOnce(program, picture);
      b = startOnce(bare, face);
    } else {
      b = startOnce(bare, face);
      a = startOnce(program, picture);
    }
    times.push_back(a.milliseconds / b.milliseconds);
    memories.push_back(a.kibibytes / b.kibibytes);
    programTimes.push_back(a.milliseconds);
    bareTimes.push_back(b.milliseconds);
    programMemory.push_back(a.kibibytes);
    bareMemory.push_back(b.kibibytes);
  }
  std::printf(
      "Win32 start-up, %d pairs: fine-color %.1f ms, bare window %.1f ms; resident memory "
      "%.0f KiB and %.0f KiB (medians)\n",
      pairs, bench::median(programTimes), bench::median(bareTimes), bench::median(programMemory),
      bench::median(bareMemory));
  report("Win32 start-up to first frame", times, "<= 1.05");
  report("Win32 resident memory at first frame", memories, "<= 1.05");
  return 0;
}
