#include "forms/win32/window.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "forms/win32/text.h"

namespace forms::win32 {

namespace {

constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = 0;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// Control ids start above those of the standard dialog commands, so that no OK or Cancel
// command, from wherever it comes, is taken for a control's.
constexpr int kFirstControlId = 100;

// A caption as a push button shows it without an access key: every '&' is doubled, so that
// none marks the next character.
std::wstring withoutAccessKey(std::string_view caption) {
  std::wstring text;
  for (wchar_t c : wide(caption)) {
    text += c;
    if (c == L'&')
      text += L'&';
  }
  return text;
}

// How many colours an image uses, transparent pixels not counted.
std::size_t coloursOf(const IconImage& image) {
  std::set<std::uint32_t> colours;
  for (int i = 0; i < image.width * image.height; ++i) {
    if ((image.argb[i] >> 24) != 0)
      colours.insert(image.argb[i]);
  }
  return colours.size();
}

// The image of an icon that suits the size best: that size, or else the smallest larger one,
// or else the largest; among images of one size, the one with the most colours.
const IconImage* chooseIconImage(std::span<const IconImage> images, int size) {
  const IconImage* best = nullptr;
  auto better = [size](const IconImage& a, const IconImage& b) {
    const bool aFits = a.width >= size, bFits = b.width >= size;
    if (aFits != bFits)
      return aFits;
    if (a.width != b.width)
      return aFits ? a.width < b.width : a.width > b.width;
    return coloursOf(a) > coloursOf(b);
  };
  for (const IconImage& image : images) {
    if (best == nullptr || better(image, *best))
      best = &image;
  }
  return best;
}

// An icon from one image of 0xAARRGGBB pixels, with its transparency as the icon's mask.
Icon makeIcon(const IconImage& image) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = image.width;
  header.bV5Height = -image.height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  const GdiObject<HBITMAP> colour(CreateDIBSection(
      nullptr, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!colour || bits == nullptr)
    return {};
  // The mask has one bit a pixel, set where the icon is transparent, rows padded to 16 bits.
  const int maskStride = (image.width + 15) / 16 * 2;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride) * image.height, 0);
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.argb[y * image.width + x];
      const bool transparent = (p >> 24) == 0;
      pixels[y * image.width + x] = transparent ? 0 : p;
      if (transparent)
        mask[static_cast<std::size_t>(y) * maskStride + x / 8] |=
            static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  const GdiObject<HBITMAP> maskBitmap(CreateBitmap(image.width, image.height, 1, 1, mask.data()));
  if (!maskBitmap)
    return {};
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = maskBitmap.get();
  info.hbmColor = colour.get();
  // The icon keeps copies of both bitmaps.
  return Icon(CreateIconIndirect(&info));
}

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

}  // namespace

void registerWindowClasses() {
  static bool registered = false;
  if (registered)
    return;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc =
      &ownedWindowProcedure<FormWindow, &FormWindow::window_, &FormWindow::onMessage>;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The platform's default background of a form: the face colour.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = FormWindow::kClassName;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throwLastError("the window class cannot be registered");
  PictureBoxWindow::registerClass(instance);
  registered = true;
}

FormWindow::FormWindow(Form& form, std::string_view programName)
    : form_(form), programName_(programName) {
  // The client area's place is given and the frame goes around it, so the window is made
  // first and placed once its DPI is known.
  window_ = CreateWindowExW(kFormExStyle, kClassName, wide(form.caption()).c_str(), kFormStyle, 0,
                            0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (window_ == nullptr)
    throwLastError("the window cannot be made");
  try {
    createIcons();
    createControls();
    // The monitor that the client area's place in the description lies on.
    const PixelRect client = toPixels(form.windowDescription().clientRect);
    layOut(windowDpi(window_),
           MonitorFromPoint(POINT{client.left, client.top}, MONITOR_DEFAULTTOPRIMARY));
  } catch (...) {
    destroying_ = true;
    DestroyWindow(window_);
    throw;
  }
  form.realise(this);
}

WindowPlacement FormWindow::placementAt(UINT dpi, HMONITOR monitor) const {
  return placeWindow(toPixels(form_.windowDescription().clientRect), displayScale(dpi),
                     frameExtents(kFormStyle, kFormExStyle, dpi), workAreaOf(monitor));
}

void FormWindow::layOut(UINT dpi, HMONITOR monitor, const POINT* suggested) {
  WindowPlacement placement = placementAt(dpi, monitor);
  if (suggested != nullptr) {
    // The window's top left where the system suggests, as long as the window stays inside.
    const FrameExtents frame = frameExtents(kFormStyle, kFormExStyle, dpi);
    placement.client = keptInside({suggested->x + frame.left, suggested->y + frame.top,
                                   placement.client.width, placement.client.height},
                                  frame, workAreaOf(monitor));
  }
  display_ = {dpi, placement.scale};
  const Scale s = placement.scale;
  const PixelRect& c = placement.client;
  const RECT clientRect{c.left, c.top, c.left + c.width, c.top + c.height};
  const RECT frame = frameAround(clientRect, kFormStyle, kFormExStyle, dpi);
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

FormWindow::~FormWindow() {
  form_.realise(nullptr);
  destroying_ = true;
  if (window_ != nullptr)
    DestroyWindow(window_);
  // The picture-box windows went with their parent; their objects go now.
  pictureBoxes_.clear();
}

void FormWindow::createIcons() {
  const WindowDescription& description = form_.windowDescription();
  if (description.icon == nullptr)
    return;
  const std::span<const IconImage> images = description.icon();
  if (const IconImage* large = chooseIconImage(images, GetSystemMetrics(SM_CXICON)))
    largeIcon_ = makeIcon(*large);
  if (const IconImage* small = chooseIconImage(images, GetSystemMetrics(SM_CXSMICON)))
    smallIcon_ = makeIcon(*small);
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon_.get()));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
}

// How the window makes its controls, which the shared build calls in tab order. Control ids
// follow the tab order.
class FormWindow::ControlSteps {
 public:
  FormWindow& window;
  int id = kFirstControlId;

  std::pair<HWND, PictureBoxWindow*> pictureBox(const ControlDescription&, PictureBoxCore& box) {
    window.pictureBoxes_.push_back(std::make_unique<PictureBoxWindow>(box, window.window_, id++));
    PictureBoxWindow* made = window.pictureBoxes_.back().get();
    return {made->handle(), made};
  }

  // A plain push button: neither the default nor the cancel button. The window's procedure
  // runs its click.
  HWND commandButton(const ControlDescription& c, const std::function<void()>&) {
    const HWND button = CreateWindowExW(
        0, L"BUTTON", withoutAccessKey(c.caption).c_str(), kButtonStyle, 0, 0, 0, 0, window.window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), GetModuleHandleW(nullptr), nullptr);
    if (button == nullptr)
      throwLastError("a button cannot be made");
    return button;
  }

  // The controls lie one after the other in tab order, the first on top, as the system's own
  // keyboard navigation expects.
  void follow(HWND previous, HWND control) {
    SetWindowPos(control, previous != nullptr ? previous : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  // The window gives the focus to that control as soon as it is activated.
  void focusFirst(HWND control) { window.lastFocus_ = control; }
};

void FormWindow::createControls() {
  ControlSteps steps{*this};
  controls_.build(form_, steps);
}

HWND FormWindow::control(std::string_view name) const {
  return controls_.named(name).handle;
}

PictureBoxWindow& FormWindow::pictureBox(std::string_view name) const {
  return controls_.pictureBox(name);
}

HWND FormWindow::commandButton(std::string_view name) const {
  return controls_.commandButton(name);
}

std::vector<HWND> FormWindow::tabOrder() const {
  std::vector<HWND> order;
  for (const Controls::Control& c : controls_.inTabOrder())
    order.push_back(c.handle);
  return order;
}

void FormWindow::open() {
  // The lowest tab index has the focus when the window opens (ControlSteps::focusFirst).
  ShowWindow(window_, SW_SHOWNORMAL);
  // A system whose frame at its DPI leaves no room for the client area may move the window
  // as it shows it; the window is brought back inside the work area.
  cutToWorkArea(workAreaOf(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST)));
  UpdateWindow(window_);
  if (lastFocus_ != nullptr && GetActiveWindow() == window_)
    SetFocus(lastFocus_);
}

bool FormWindow::translateKeyboard(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB)
    return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd))
    return false;
  if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0)
    return false;
  moveFocus((GetKeyState(VK_SHIFT) & 0x8000) != 0);
  return true;
}

void FormWindow::moveFocus(bool backwards) {
  // The focus rectangle shows from now on: the user is working with the keyboard.
  SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  const std::vector<Controls::Control>& controls = controls_.inTabOrder();
  const auto count = static_cast<std::ptrdiff_t>(controls.size());
  if (count == 0)
    return;
  const HWND focus = GetFocus();
  std::ptrdiff_t at = -1;
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    if (controls[static_cast<std::size_t>(i)].handle == focus)
      at = i;
  }
  // The next control that can take the focus, going round.
  for (std::ptrdiff_t step = 1; step <= count; ++step) {
    std::ptrdiff_t next = backwards ? at - step : at + step;
    if (at < 0)
      next = backwards ? count - step : step - 1;
    next = ((next % count) + count) % count;
    const HWND candidate = controls[static_cast<std::size_t>(next)].handle;
    if (IsWindowVisible(candidate) && IsWindowEnabled(candidate)) {
      SetFocus(candidate);
      return;
    }
  }
}

LRESULT FormWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      // Only a click of a button that has a Click handler runs program code.
      const Controls::Control* c = controls_.withHandle(reinterpret_cast<HWND>(lParam));
      if (c != nullptr && c->click && HIWORD(wParam) == BN_CLICKED)
        c->click();
      return 0;
    }
    case WM_ACTIVATE:
      // The window keeps track of its focused control, as a dialog does: it is given back
      // when the window is activated again.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (controls_.withHandle(focus) != nullptr)
          lastFocus_ = focus;
      } else if (lastFocus_ != nullptr && HIWORD(wParam) == 0) {
        SetFocus(lastFocus_);
      }
      return 0;
    case WM_SETFOCUS:
      if (lastFocus_ != nullptr)
        SetFocus(lastFocus_);
      return 0;
    case WM_GETMINMAXINFO: {
      // The smallest size that the system lets a window take grows with the DPI; at an absurd
      // DPI it is larger than the screen. It is capped at the work area, so that the window
      // can always be brought inside it.
      std::optional<MINMAXINFO> limits = readParameter<MINMAXINFO>(lParam);
      if (!limits)
        return 0;
      DefWindowProcW(window_, message, wParam, reinterpret_cast<LPARAM>(&*limits));
      const PixelRect work = workAreaOf(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
      limits->ptMinTrackSize.x = std::min<LONG>(limits->ptMinTrackSize.x, work.width);
      limits->ptMinTrackSize.y = std::min<LONG>(limits->ptMinTrackSize.y, work.height);
      writeParameter(lParam, *limits);
      return 0;
    }
    case WM_GETDPISCALEDSIZE: {
      // Before the system suggests a place at a new DPI, it asks for the size the window takes
      // there: the size by the same rule, on the monitor that the window is on now.
      const auto dpi = static_cast<UINT>(wParam);
      const FrameExtents frame = frameExtents(kFormStyle, kFormExStyle, dpi);
      const WindowPlacement placement =
          placementAt(dpi, MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
      if (!readParameter<SIZE>(lParam))
        return FALSE;
      writeParameter(lParam, SIZE{placement.client.width + frame.left + frame.right,
                                  placement.client.height + frame.top + frame.bottom});
      return TRUE;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: the window lays itself out for it, where the
      // system suggests, fitted to that monitor's work area. A suggestion that cannot be read,
      // or that is off the desktop, is not the system's, and changes nothing.
      if (const std::optional<POINT> at = suggestedCorner(lParam))
        layOut(LOWORD(wParam), MonitorFromPoint(*at, MONITOR_DEFAULTTONEAREST), &*at);
      return 0;
    }
    case WM_DESTROY:
      // Closing the window ends the program; a window that its owner takes down does not.
      if (!destroying_)
        PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

Status FormWindow::showCaption(std::string_view text) {
  const std::wstring title = wide(text);
  if (!SetWindowTextW(window_, title.c_str()))
    return kFailed;
  try {
    widenForTitle(title);
  } catch (...) {
    // The title is shown all the same, if cut.
  }
  return kOk;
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

void FormWindow::showChanged(PictureBoxCore& box, const PixelRect& area) {
  controls_.showChanged(box, area);
}

void FormWindow::reportError(const ErrorReport& report) {
  // Everything is put together before the box opens: while it waits for the user, the report
  // it came from may change.
  const std::wstring title = wide(programName_);
  const std::wstring text =
      wide("Error " + std::to_string(report.number) + "\n\n" + report.description);
  const HANDLE errorHandle = GetStdHandle(STD_ERROR_HANDLE);
  if (errorHandle != nullptr && errorHandle != INVALID_HANDLE_VALUE)
    writeErrorLine(programName_, report);
  MessageBoxW(window_, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_APPLMODAL);
}

void FormWindow::announceResult(std::string_view text) {
  announcements_.emplace_back(text);
}

}  // namespace forms::win32
