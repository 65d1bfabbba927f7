#include "forms/win32/platform.h"

#include <algorithm>
#include <cmath>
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
using ParametersForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using MetricsForDpi = int(WINAPI*)(int, UINT);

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

// The system's settings, its fonts among them, and its metrics, at a given DPI.
ParametersForDpi parametersForDpi() {
  static const auto call = lookUp<ParametersForDpi>("SystemParametersInfoForDpi");
  return call;
}

MetricsForDpi metricsForDpi() {
  static const auto call = lookUp<MetricsForDpi>("GetSystemMetricsForDpi");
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

Scale displayScale(UINT dpi) {
  return Scale::ofDpi(dpi);
}

FrameExtents frameExtents(DWORD style, DWORD exStyle, UINT dpi) {
  const RECT frame = frameAround(RECT{0, 0, 0, 0}, style, exStyle, dpi);
  return {-frame.left, -frame.top, frame.right, frame.bottom};
}

PixelRect workAreaOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT work{};
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
    // Without the monitor's, the primary monitor's work area, and without that the screen.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
      work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  } else {
    work = info.rcWork;
  }
  return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

NONCLIENTMETRICSW nonClientMetrics(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  const ParametersForDpi forDpi = parametersForDpi();
  if (forDpi != nullptr && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
    return metrics;
  // The settings at the system's DPI, their fonts scaled to the one asked for.
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    throwLastError("the system's fonts cannot be read");
  const int system = static_cast<int>(systemDpi());
  for (LOGFONTW* font : {&metrics.lfMessageFont, &metrics.lfCaptionFont})
    font->lfHeight = MulDiv(font->lfHeight, static_cast<int>(dpi), system);
  return metrics;
}

int systemMetric(int index, UINT dpi) {
  const MetricsForDpi forDpi = metricsForDpi();
  return forDpi != nullptr ? forDpi(index, dpi)
                           : MulDiv(GetSystemMetrics(index), static_cast<int>(dpi),
                                    static_cast<int>(systemDpi()));
}

LOGFONTW messageFont(UINT dpi) {
  return nonClientMetrics(dpi).lfMessageFont;
}

int widthForTitle(std::wstring_view title, UINT dpi) {
  const NONCLIENTMETRICSW metrics = nonClientMetrics(dpi);
  const GdiObject<HFONT> font(CreateFontIndirectW(&metrics.lfCaptionFont));
  const HDC screen = GetDC(nullptr);
  if (!font || screen == nullptr) {
    if (screen != nullptr)
      ReleaseDC(nullptr, screen);
    return 0;
  }
  const HGDIOBJ previous = SelectObject(screen, font.get());
  SIZE text{};
  GetTextExtentPoint32W(screen, title.data(), static_cast<int>(title.size()), &text);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  const int border = systemMetric(SM_CXSIZEFRAME, dpi) + systemMetric(SM_CXPADDEDBORDER, dpi);
  return text.cx + 2 * border + systemMetric(SM_CXSMICON, dpi) + 3 * systemMetric(SM_CXSIZE, dpi) +
         4 * systemMetric(SM_CXEDGE, dpi);
}

Pixel facePixel() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF is laid out as a colour value: 0x00BBGGRR.
  return toPixel(static_cast<Colour>(face & 0xFFFFFFu));
}

namespace {

// The relative luminance of a pixel's sRGB colour, and the contrast ratio of two, as WCAG
// defines them, but for the power of 2.4, which is taken as 2.5: the C library's power
// function would make the program file 4 KB larger. The luminance comes out a little lower
// than WCAG's, never higher, so that a face colour is kept only where WCAG's ratio holds too.
double luminance(Pixel pixel) {
  auto linear = [](unsigned channel) {
    const double c = channel / 255.0;
    if (c <= 0.04045)
      return c / 12.92;
    const double x = (c + 0.055) / 1.055;
    return x * x * std::sqrt(x);
  };
  return 0.2126 * linear((pixel >> 16) & 0xFFu) + 0.7152 * linear((pixel >> 8) & 0xFFu) +
         0.0722 * linear(pixel & 0xFFu);
}

double contrast(Pixel a, Pixel b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

Pixel canvasPixel() {
  const Pixel face = facePixel();
  constexpr double kLeastContrast = 3;
  if (contrast(face, toPixel(0)) >= kLeastContrast &&
      contrast(face, toPixel(255)) >= kLeastContrast)
    return face;
  return toPixel(16777215);
}

void throwLastError(const char* what) {
  const DWORD error = GetLastError();
  throw std::runtime_error(std::string(what) + " (system error " + std::to_string(error) + ")");
}

}  // namespace forms::win32
