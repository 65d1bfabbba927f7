#pragma once

// The Win32 headers, as every file of this realisation includes them: the wide-character
// calls, no min and max macros, and no RGB macro, which would hide the forms service of that
// name. Only the files of this folder include it.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef UNICODE
#define UNICODE
#endif

#include <windows.h>

// The headers define these names as macros, which would take the place of the same words in
// the shared headers included after them: a colour function, and two words of 16-bit pointers
// that are plain names elsewhere.
#undef RGB
#undef near
#undef far

#include <memory>
#include <string_view>
#include <type_traits>

#include "forms/colour.h"
#include "forms/description.h"
#include "forms/scaling.h"

namespace forms::win32 {

// Owns a GDI object (a bitmap, a font, a brush) and deletes it when it goes.
template <class Handle>
struct GdiDeleter {
  void operator()(Handle handle) const { DeleteObject(handle); }
};
template <class Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiDeleter<Handle>>;

// Owns an icon and destroys it when it goes.
struct IconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using Icon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// Owns a memory device context and deletes it when it goes.
struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

}  // namespace forms::win32

namespace forms::win32 {

// The frame that the system puts around a client area: the window rectangle, in device
// pixels, of a window of that style whose client area is `client`, with the frame's metrics
// at that DPI.
RECT frameAround(const RECT& client, DWORD style, DWORD exStyle, UINT dpi);

// The DPI that a window is shown at, whose frames the system draws, and the factor by which
// its layout scales there: DPI / 96, or less where the window would not fit the work area.
struct DisplayMetrics {
  UINT dpi;
  Scale scale;
};

// How far the frame of a window of that style reaches beyond its client area at that DPI.
FrameExtents frameExtents(DWORD style, DWORD exStyle, UINT dpi);

// The work area of a monitor, as a rectangle of the screen.
PixelRect workAreaOf(HMONITOR monitor);

// The system's metrics of window parts and its fonts, at that DPI.
NONCLIENTMETRICSW nonClientMetrics(UINT dpi);
int systemMetric(int index, UINT dpi);

// The font of message boxes and controls, as the system gives it at that DPI.
LOGFONTW messageFont(UINT dpi);

// The width of a window whose title bar shows the whole title: the title in the caption font,
// and the frame, the icon and the three buttons of the title bar, at that DPI.
int widthForTitle(std::wstring_view title, UINT dpi);

// The DPI of the screen the program runs on, as the system reports it to a DPI-aware program.
UINT systemDpi();

// The DPI that a window is shown at: that of its monitor for a program aware of each monitor's
// scale, the system's otherwise.
UINT windowDpi(HWND window);

// The display's true scale at that DPI: DPI / 96, fractions included.
Scale displayScale(UINT dpi);

// The system's face colour as a pixel of a backing image.
Pixel facePixel();

// The background of a picture box: the face colour, as long as the black marks and the red
// box that the detection draws keep a contrast of at least 3:1 against it; otherwise, as in a
// high-contrast theme with a black face, white, as an image editor keeps its canvas light in a
// dark theme.
Pixel canvasPixel();

// Throws std::runtime_error with the text and the system's last error.
[[noreturn]] void throwLastError(const char* what);

// The window procedure of a class whose windows each belong to an object of this realisation.
// The object comes as the creation parameter; from then on every message goes to its
// handler. The object learns its window's handle with the first message and forgets it with
// the last. Nothing that a handler throws reaches the system, which called the procedure: the
// message then gets the system's default handling.
template <class Owner, HWND Owner::*window, LRESULT (Owner::*handler)(UINT, WPARAM, LPARAM)>
LRESULT CALLBACK ownedWindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* owner =
        static_cast<Owner*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    owner->*window = handle;
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  }
  auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
  if (owner == nullptr)
    return DefWindowProcW(handle, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
    owner->*window = nullptr;
    return DefWindowProcW(handle, message, wParam, lParam);
  }
  try {
    return (owner->*handler)(message, wParam, lParam);
  } catch (...) {
    return DefWindowProcW(handle, message, wParam, lParam);
  }
}

}  // namespace forms::win32
