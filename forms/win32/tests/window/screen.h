#pragma once

// What the tests of the Win32 realisation read back from the system: titles, the face colour,
// the pixels of bitmaps and of what a window paints, and the error report boxes, which they
// close as a user would. The window suite's driver of this realisation uses them too.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/win32/platform.h"
#include "forms/win32/text.h"
#include "forms/win32/window.h"
#include "tests/support/expected_pixels.h"

namespace win32test {

inline std::string titleOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return forms::win32::utf8(text);
}

// A COLORREF as 0x00RRGGBB.
inline std::uint32_t rgbOf(COLORREF c) {
  return static_cast<std::uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
}

// The system's face colour as 0x00RRGGBB.
inline std::uint32_t faceColour() {
  return rgbOf(GetSysColor(COLOR_BTNFACE));
}

// The header of a 32-bit image of that size, its top row first.
inline BITMAPINFO topDown32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The pixels of a bitmap, read back through the system, top row first.
inline testsupport::RgbImage pixelsOf(HBITMAP bitmap) {
  BITMAP header{};
  if (GetObjectW(bitmap, sizeof header, &header) == 0)
    return {};
  GdiFlush();
  BITMAPINFO info = topDown32(header.bmWidth, header.bmHeight);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(header.bmWidth) * header.bmHeight);
  const HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(header.bmHeight), pixels.data(),
                             &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != header.bmHeight)
    return {};
  testsupport::RgbImage image(header.bmWidth, header.bmHeight, 0);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    image.pixels[i] = pixels[i] & 0xFFFFFFu;
  return image;
}

// What a window paints of its client area, into a bitmap of the test's own.
inline testsupport::RgbImage printed(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const BITMAPINFO info = topDown32(client.right, client.bottom);
  void* bits = nullptr;
  const forms::win32::GdiObject<HBITMAP> bitmap(
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const forms::win32::MemoryDc dc(CreateCompatibleDC(nullptr));
  const HGDIOBJ previous = SelectObject(dc.get(), bitmap.get());
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
  SelectObject(dc.get(), previous);
  return pixelsOf(bitmap.get());
}

// The rectangle of a child window in its parent's client coordinates.
inline RECT rectInParent(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Where the client area's top left lies in the parent's client coordinates.
inline POINT clientOriginInParent(HWND child) {
  POINT p{0, 0};
  MapWindowPoints(child, GetParent(child), &p, 1);
  return p;
}

// An error report box, as the test found it and closed it.
struct ReportBox {
  int seen = 0;
  std::string title;
  std::string text;
  HWND owner = nullptr;
  bool ownerEnabled = true;
};
inline ReportBox reportBox;

inline BOOL CALLBACK collectText(HWND child, LPARAM) {
  wchar_t className[32] = {};
  GetClassNameW(child, className, 32);
  if (lstrcmpiW(className, L"Static") == 0) {
    reportBox.text += titleOf(child);
    reportBox.text += '\n';
  }
  return TRUE;
}

inline BOOL CALLBACK closeIfReportBox(HWND window, LPARAM) {
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  if (lstrcmpW(className, L"#32770") != 0 || !IsWindowVisible(window))
    return TRUE;
  ++reportBox.seen;
  reportBox.title = titleOf(window);
  reportBox.text.clear();
  EnumChildWindows(window, &collectText, 0);
  reportBox.owner = GetWindow(window, GW_OWNER);
  reportBox.ownerEnabled = IsWindowEnabled(reportBox.owner) != FALSE;
  EndDialog(window, IDOK);
  return FALSE;
}

// Runs inside the message box's own loop, which dispatches the thread's timer messages.
inline void CALLBACK closeReportBoxes(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), &closeIfReportBox, 0);
}

// Closes every error report box that opens while it lives, as a user would press OK.
class ReportBoxCloser {
 public:
  ReportBoxCloser() : timer_(SetTimer(nullptr, 0, 20, &closeReportBoxes)) { reportBox = {}; }
  ~ReportBoxCloser() { KillTimer(nullptr, timer_); }
  ReportBoxCloser(const ReportBoxCloser&) = delete;
  ReportBoxCloser& operator=(const ReportBoxCloser&) = delete;

 private:
  UINT_PTR timer_;
};

// Dispatches what waits for this thread, through the window's keyboard handling (if there is a
// window), as the program's message loop does. The exit code of a quit message, if one came.
inline std::optional<WPARAM> pump(forms::win32::FormWindow* window) {
  std::optional<WPARAM> quit;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit = message.wParam;
      continue;
    }
    if (window == nullptr || !window->translateKeyboard(message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return quit;
}

// Pumps messages with `pump` until the condition holds, for ten seconds at the most; whether it
// holds.
inline bool pumpUntil(const std::function<void()>& pump, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pump();
    if (condition())
      return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  pump();
  return condition();
}

// A key pressed and released on the focused window, as the system posts it.
inline void postKey(WPARAM virtualKey) {
  const HWND focus = GetFocus();
  const UINT scan = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC);
  PostMessageW(focus, WM_KEYDOWN, virtualKey, 1 | static_cast<LPARAM>(scan) << 16);
  PostMessageW(focus, WM_KEYUP, virtualKey,
               static_cast<LPARAM>(1 | scan << 16 | 1u << 30 | 1u << 31));
}

}  // namespace win32test
