#include "forms/win32/picture_box.h"

#include <algorithm>
#include <vector>

#include "forms/win32/text.h"

namespace forms::win32 {

namespace {

constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS;
constexpr DWORD kExStyle = WS_EX_CLIENTEDGE;

// Selects a GDI object into a device context for as long as it lives.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~Selected() { SelectObject(dc_, previous_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace

void PictureBoxWindow::registerClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &ownedWindowProcedure<PictureBoxWindow, &PictureBoxWindow::window_,
                                                  &PictureBoxWindow::onMessage>;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  // No background brush: every pixel of the client area is painted from the image.
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throwLastError("the picture box's window class cannot be registered");
}

PictureBoxWindow::PictureBoxWindow(PictureBoxCore& box, HWND parent, int id) : box_(box) {
  const ControlDescription& description = box.description();
  // The inner areas are sized within the standard frame, whatever width the system draws.
  size_ = box.innerSize(kFrameWidth);
  canvas_ = canvasPixel();

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size_.width;
  info.bmiHeader.biHeight = -size_.height;  // Top-down: the first row is the top one.
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap_ || bits == nullptr)
    throwLastError("the image of a picture box cannot be made");

  // A screen reader says the window's text, so it is the box's spoken name; the role and the
  // description come with the answer to WM_GETOBJECT.
  accessible_ = {AccessibleRole::Image, wide(description.accessibleDescription)};
  window_ = CreateWindowExW(kExStyle, kClassName, wide(description.accessibleName).c_str(), kStyle,
                            0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), this);
  if (window_ == nullptr)
    throwLastError("a picture box cannot be made");

  // The DIB's pixels are 0x00RRGGBB, in memory blue, green, red and a byte that is not used:
  // a backing image as the shared box draws into it.
  box.attach(static_cast<Pixel*>(bits), size_.width, size_, canvas_);
}

void PictureBoxWindow::layOut(DisplayMetrics display) {
  scale_ = display.scale;
  if (window_ == nullptr)
    return;
  // The inner area lands where the scaled layout puts it: the standard frame's width inside
  // the control's rectangle, scaled, and it takes the device pixels that show every pixel of
  // the image. A frame of another width grows or shrinks outwards.
  const PixelRect outer = toPixels(box_.description().rect);
  const auto left = static_cast<LONG>(scaled(outer.left + kFrameWidth, scale_));
  const auto top = static_cast<LONG>(scaled(outer.top + kFrameWidth, scale_));
  const RECT inner{left, top, left + static_cast<LONG>(firstShowing(size_.width, scale_)),
                   top + static_cast<LONG>(firstShowing(size_.height, scale_))};
  const RECT frame = frameAround(inner, kStyle, kExStyle, display.dpi);
  SetWindowPos(window_, nullptr, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window_, nullptr, FALSE);
}

PictureBoxWindow::~PictureBoxWindow() {
  // The box forgets the image before it goes.
  box_.attach(nullptr, 0, {0, 0}, 0);
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void PictureBoxWindow::showChanged(const PixelRect& area) {
  if (window_ == nullptr)
    return;  // Gone with its parent: there is nothing left to show.
  // The device pixels that show the changed pixels.
  auto device = [this](int pixel) { return static_cast<LONG>(firstShowing(pixel, scale_)); };
  const RECT changed{device(area.left), device(area.top), device(area.left + area.width),
                     device(area.top + area.height)};
  InvalidateRect(window_, &changed, FALSE);
}

LRESULT PictureBoxWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // The paint covers everything.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(window_, &ps);
      if (dc != nullptr) {
        paint(dc, ps.rcPaint);
        EndPaint(window_, &ps);
      }
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(window_, &client);
      paint(reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The frame shows whether the box has the focus. It is painted again at once, the
      // whole of it (a region of 1), and nothing of the inner area waits to be painted.
      SendMessageW(window_, WM_NCPAINT, 1, 0);
      return DefWindowProcW(window_, message, wParam, lParam);
    case WM_NCPAINT: {
      const LRESULT painted = DefWindowProcW(window_, message, wParam, lParam);
      if (GetFocus() == window_)
        paintFocus();
      return painted;
    }
    case WM_GETOBJECT:
      if (const LRESULT answer =
              answerGetObject(window_, wParam, lParam, OBJID_CLIENT, accessible_))
        return answer;
      return DefWindowProcW(window_, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // A click puts the focus on the box, as Tab does; it runs nothing else.
      SetFocus(window_);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void PictureBoxWindow::paintFocus() const {
  // The platform's dotted focus rectangle on the innermost ring of the frame, just outside
  // the inner area: the inner area and everything outside the frame keep their pixels.
  const HDC dc = GetWindowDC(window_);
  if (dc == nullptr)
    return;
  RECT whole, client;
  GetWindowRect(window_, &whole);
  GetClientRect(window_, &client);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  const LONG left = origin.x - whole.left, top = origin.y - whole.top;
  if (left > 0 && top > 0) {
    const RECT ring{left - 1, top - 1, left + client.right + 1, top + client.bottom + 1};
    DrawFocusRect(dc, &ring);
  }
  ReleaseDC(window_, dc);
}

void PictureBoxWindow::paint(HDC dc, const RECT& area) const {
  // The device pixels of the area that show the image, which covers the whole client area.
  RECT client;
  GetClientRect(window_, &client);
  RECT part;
  if (!IntersectRect(&part, &area, &client))
    return;
  const int width = part.right - part.left, height = part.bottom - part.top;

  if (scale_.isOne()) {
    const MemoryDc source(CreateCompatibleDC(dc));
    if (!source)
      return;  // Nothing can be shown now; the next paint tries again.
    const Selected selected(source.get(), bitmap_.get());
    BitBlt(dc, part.left, part.top, width, height, source.get(), part.left, part.top, SRCCOPY);
    return;
  }
  // Each device pixel takes the colour of the image's pixel that it shows, by the one rule of
  // every realisation, and the result is copied unchanged.
  std::vector<Pixel> scaledPixels(static_cast<std::size_t>(width) * height);
  const PictureBoxCore& box = box_;
  drawScaled(PixelView{box.pixels(), box.stride(), size_.width, size_.height}, scale_,
             PixelRect{part.left, part.top, width, height}, scaledPixels.data(), width, canvas_);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // Top-down.
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, part.left, part.top, static_cast<DWORD>(width), static_cast<DWORD>(height),
                    0, 0, 0, static_cast<UINT>(height), scaledPixels.data(), &info, DIB_RGB_COLORS);
}

}  // namespace forms::win32
