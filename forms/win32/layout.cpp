// The window's placement at a DPI: where it goes on its monitor, its controls and their font
// at the factor of the layout, the messages by which the system tells of a new DPI or asks
// about one, and the widening for the title.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "forms/start.h"
#include "forms/win32/window.h"

namespace forms::win32 {

namespace {

// The structure that a message's lParam points to, and writing it back: the system sends such
// a message with a structure of its own, but one that another program posts may carry any
// value, so the structure is read and written only where it can be.
template <class Structure>
std::optional<Structure> readParameter(LPARAM lParam) {
  Structure value{};
  SIZE_T read = 0;
  if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(lParam), &value,
                         sizeof value, &read) ||
      read != sizeof value)
    return std::nullopt;
  return value;
}
template <class Structure>
void writeParameter(LPARAM lParam, const Structure& value) {
  SIZE_T written = 0;
  WriteProcessMemory(GetCurrentProcess(), reinterpret_cast<void*>(lParam), &value, sizeof value,
                     &written);
}

// The top-left corner of the window that a WM_DPICHANGED suggests. The system sends that
// message with a rectangle of its own; one that another program sends may carry any value,
// so the rectangle is copied only if it can be read, and used only if its corner lies on the
// desktop.
std::optional<POINT> suggestedCorner(LPARAM lParam) {
  const std::optional<RECT> suggested = readParameter<RECT>(lParam);
  if (!suggested)
    return std::nullopt;
  const RECT desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                     GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                     GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  const POINT corner{suggested->left, suggested->top};
  if (suggested->right <= suggested->left || suggested->bottom <= suggested->top ||
      !PtInRect(&desktop, corner))
    return std::nullopt;
  return corner;
}

// Writes a whole number in decimals at the end of the text, at least `digits` of them.
void appendNumber(std::string& text, std::uint64_t number, int digits = 1) {
  char reversed[24];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0 || count < digits);
  while (count > 0)
    text += reversed[--count];
}

}  // namespace

void FormWindow::refuseUnfitDisplay(UINT dpi, HMONITOR monitor) const {
  std::string line;
  if (dpi < kSmallestScale * Scale::kBaseDpi || dpi > kLargestScale * Scale::kBaseDpi) {
    // The scale, DPI / 96, rounded to four places, without the zeros at its end: 16.0104 at
    // 1537 DPI. It is written by hand, as the C library's formatting of floating-point numbers
    // would make the program file a tenth larger.
    const std::uint64_t tenThousandths =
        (std::uint64_t{dpi} * 10000 + Scale::kBaseDpi / 2) / std::uint64_t{Scale::kBaseDpi};
    line = "the screen is scaled by ";
    appendNumber(line, tenThousandths / 10000);
    line += '.';
    appendNumber(line, tenThousandths % 10000, 4);
    while (line.back() == '0')
      line.pop_back();
    if (line.back() == '.')
      line.pop_back();
    line += " (";
    appendNumber(line, dpi);
    line += " DPI), but the scale must be from 1 to 16";
  } else {
    const PixelRect work = workAreaOf(monitor);
    if (leavesRoomInside(frameExtents(kStyle, kExStyle, dpi), work))
      return;
    line = "the window's frame at ";
    appendNumber(line, dpi);
    line += " DPI leaves no room for its client area in the work area of ";
    appendNumber(line, static_cast<std::uint64_t>(std::max(work.width, 0)));
    line += " by ";
    appendNumber(line, static_cast<std::uint64_t>(std::max(work.height, 0)));
    line += " pixels";
  }
  throw StartError(kExitCannotStart, line);
}

WindowPlacement FormWindow::placementAt(UINT dpi, HMONITOR monitor) const {
  return placeWindow(toPixels(form_.windowDescription().clientRect), displayScale(dpi),
                     frameExtents(kStyle, kExStyle, dpi), workAreaOf(monitor));
}

void FormWindow::layOut(UINT dpi, HMONITOR monitor, const POINT* suggested) {
  WindowPlacement placement = placementAt(dpi, monitor);
  if (suggested != nullptr) {
    // The window's top left where the system suggests, as long as the window stays inside.
    const FrameExtents frame = frameExtents(kStyle, kExStyle, dpi);
    placement.client = keptInside({suggested->x + frame.left, suggested->y + frame.top,
                                   placement.client.width, placement.client.height},
                                  frame, workAreaOf(monitor));
  }
  display_ = {dpi, placement.scale};
  const Scale s = placement.scale;
  const PixelRect& c = placement.client;
  const RECT clientRect{c.left, c.top, c.left + c.width, c.top + c.height};
  const RECT frame = frameAround(clientRect, kStyle, kExStyle, dpi);
  SetWindowPos(window_, nullptr, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame that the system draws may differ from the computed one, as that of a window
  // told of a new DPI before its frame follows; the client area's size and place are made
  // exact all the same.
  RECT got;
  GetClientRect(window_, &got);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  const int dx = c.width - got.right, dy = c.height - got.bottom;
  const int mx = c.left - origin.x, my = c.top - origin.y;
  if (dx != 0 || dy != 0 || mx != 0 || my != 0) {
    SetWindowPos(window_, nullptr, frame.left + mx, frame.top + my, frame.right - frame.left + dx,
                 frame.bottom - frame.top + dy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // A system that draws a frame other than the one it reported, as one at an absurd DPI does,
  // may still have put part of the window outside the work area: it is cut to it.
  cutToWorkArea(workAreaOf(monitor));

  // The system's font for controls at the DPI that the layout's factor stands for: at the
  // display's true scale, the font of the display's DPI.
  LOGFONTW font = messageFont(static_cast<UINT>(s.dpi()));
  GdiObject<HFONT> scaledFont(CreateFontIndirectW(&font));

  for (const Controls::Control& c : controls_.inTabOrder()) {
    if (c.box != nullptr) {
      c.box->layOut(display_);
    } else {
      const PixelRect r = scaled(toPixels(c.description->rect), s);
      SetWindowPos(c.handle, nullptr, r.left, r.top, r.width, r.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (scaledFont)
      SendMessageW(c.handle, WM_SETFONT, reinterpret_cast<WPARAM>(scaledFont.get()), TRUE);
  }
  // The font that the controls used before goes only now that none uses it.
  if (scaledFont)
    font_ = std::move(scaledFont);
}

void FormWindow::cutToWorkArea(const PixelRect& work) {
  RECT whole;
  if (!GetWindowRect(window_, &whole))
    return;
  const LONG width = std::min<LONG>(whole.right - whole.left, work.width);
  const LONG height = std::min<LONG>(whole.bottom - whole.top, work.height);
  const LONG left = std::clamp<LONG>(whole.left, work.left, work.left + work.width - width);
  const LONG top = std::clamp<LONG>(whole.top, work.top, work.top + work.height - height);
  if (left != whole.left || top != whole.top || width != whole.right - whole.left ||
      height != whole.bottom - whole.top) {
    SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void FormWindow::widenForTitle(std::wstring_view title) {
  RECT whole;
  if (!GetWindowRect(window_, &whole))
    return;
  const int needed = widthForTitle(title, display_.dpi);
  const int width = whole.right - whole.left;
  if (needed <= width)
    return;
  // The window grows to the right, by no more than the work area allows, and moves left if
  // it must; the controls stay where they are.
  RECT client;
  GetClientRect(window_, &client);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  const FrameExtents frame{origin.x - whole.left, origin.y - whole.top,
                           whole.right - origin.x - client.right,
                           whole.bottom - origin.y - client.bottom};
  const PixelRect work = workAreaOf(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
  const int grown = std::min(needed, std::max(width, work.width)) - width;
  const PixelRect at =
      keptInside({origin.x, origin.y, client.right + grown, client.bottom}, frame, work);
  SetWindowPos(window_, nullptr, at.left - frame.left, at.top - frame.top, width + grown,
               whole.bottom - whole.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT FormWindow::onGetMinMaxInfo(WPARAM wParam, LPARAM lParam) {
  // The smallest size that the system lets a window take grows with the DPI; at an absurd DPI
  // it is larger than the screen. It is capped at the work area, so that the window can always
  // be brought inside it.
  std::optional<MINMAXINFO> limits = readParameter<MINMAXINFO>(lParam);
  if (!limits)
    return 0;
  DefWindowProcW(window_, WM_GETMINMAXINFO, wParam, reinterpret_cast<LPARAM>(&*limits));
  const PixelRect work = workAreaOf(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
  limits->ptMinTrackSize.x = std::min<LONG>(limits->ptMinTrackSize.x, work.width);
  limits->ptMinTrackSize.y = std::min<LONG>(limits->ptMinTrackSize.y, work.height);
  writeParameter(lParam, *limits);
  return 0;
}

LRESULT FormWindow::onGetDpiScaledSize(WPARAM wParam, LPARAM lParam) {
  // Before the system suggests a place at a new DPI, it asks for the size the window takes
  // there: the size by the same rule, on the monitor that the window is on now.
  const auto dpi = static_cast<UINT>(wParam);
  const FrameExtents frame = frameExtents(kStyle, kExStyle, dpi);
  const WindowPlacement placement =
      placementAt(dpi, MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
  if (!readParameter<SIZE>(lParam))
    return FALSE;
  writeParameter(lParam, SIZE{placement.client.width + frame.left + frame.right,
                              placement.client.height + frame.top + frame.bottom});
  return TRUE;
}

LRESULT FormWindow::onDpiChanged(WPARAM wParam, LPARAM lParam) {
  // Moved to a monitor of another scale: the window lays itself out for it, where the system
  // suggests, fitted to that monitor's work area. A suggestion that cannot be read, or that is
  // off the desktop, is not the system's, and changes nothing.
  if (const std::optional<POINT> at = suggestedCorner(lParam))
    layOut(LOWORD(wParam), MonitorFromPoint(*at, MONITOR_DEFAULTTONEAREST), &*at);
  return 0;
}

}  // namespace forms::win32
