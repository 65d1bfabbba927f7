#include "forms/win32/platform.h"

#include <stdexcept>
#include <string>

namespace forms::win32 {

namespace {

constexpr UINT kBaseDpi = USER_DEFAULT_SCREEN_DPI;

// A call of user32 that Windows 10 has only from version 1607 on. It is looked up rather than
// imported, so that the program also starts on earlier versions, which do without it.
template <class Call>
Call lookUp(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const FARPROC found = user32 != nullptr ? GetProcAddress(user32, name) : nullptr;
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using DpiForWindow = UINT(WINAPI*)(HWND);

// The frame for a given DPI. Without it, the plain call gives the frame at the system's DPI,
// the only DPI that a window has there.
AdjustForDpi adjustForDpi() {
  static const auto call = lookUp<AdjustForDpi>("AdjustWindowRectExForDpi");
  return call;
}

DpiForWindow dpiForWindow() {
  static const auto call = lookUp<DpiForWindow>("GetDpiForWindow");
  return call;
}

}  // namespace

RECT frameAround(const RECT& client, DWORD style, DWORD exStyle, UINT dpi) {
  RECT frame = client;
  const AdjustForDpi forDpi = adjustForDpi();
  const BOOL done = forDpi != nullptr ? forDpi(&frame, style, FALSE, exStyle, dpi)
                                      : AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  if (!done)
    throwLastError("the frame of a window cannot be computed");
  return frame;
}

UINT systemDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr)
    ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

UINT windowDpi(HWND window) {
  const DpiForWindow forWindow = dpiForWindow();
  const UINT dpi = forWindow != nullptr ? forWindow(window) : 0;
  return dpi != 0 ? dpi : systemDpi();
}

int displayScale(UINT dpi) {
  return dpi < kBaseDpi ? 1 : static_cast<int>(dpi / kBaseDpi);
}

Pixel facePixel() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF is laid out as a colour value: 0x00BBGGRR.
  return toPixel(static_cast<Colour>(face & 0xFFFFFFu));
}

void throwLastError(const char* what) {
  const DWORD error = GetLastError();
  throw std::runtime_error(std::string(what) + " (system error " + std::to_string(error) + ")");
}

}  // namespace forms::win32
