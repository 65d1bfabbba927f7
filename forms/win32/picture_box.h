#pragma once

// The picture box on Win32: a child window with the client-edge style, which gives the
// standard sunken frame, two pixels wide, around a client area that is the box's inner area.
// The backing image is a 32-bit device-independent bitmap (a DIB section) whose pixels the
// shared picture box draws into; the window repaints from it, so a covered, minimised or
// restored box shows its drawing again. At a factor above 1 the image is shown by nearest
// neighbour, as forms/scaling.h says: every device pixel shows exactly one pixel of the image,
// none blended, and at a whole factor every pixel is a sharp square of factor × factor.

#include <string_view>

#include "forms/description.h"
#include "forms/picture_box.h"
#include "forms/win32/accessible.h"
#include "forms/win32/platform.h"

namespace forms::win32 {

class PictureBoxWindow {
 public:
  // The window class of picture boxes; registerWindowClasses() registers it.
  static constexpr const wchar_t* kClassName = L"FineColorPictureBox";
  static void registerClass(HINSTANCE instance);

  // Builds the window for the box in the parent, with the given control id, and gives the box
  // its image. The window has no place or size until layOut() gives it them.
  PictureBoxWindow(PictureBoxCore& box, HWND parent, int id);
  ~PictureBoxWindow();
  PictureBoxWindow(const PictureBoxWindow&) = delete;
  PictureBoxWindow& operator=(const PictureBoxWindow&) = delete;

  PictureBoxCore& box() const { return box_; }
  HWND handle() const { return window_; }
  HBITMAP bitmap() const { return bitmap_.get(); }
  Scale scale() const { return scale_; }

  // Puts the window at its place in the parent for the display: the inner area scaled by the
  // layout's factor, and the system's frame at the display's DPI around it.
  void layOut(DisplayMetrics display);

  // Asks for a repaint of the area of the inner area that drawing calls changed.
  void showChanged(const PixelRect& area);

 private:
  LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Marks the focus on the frame, as the platform marks it: a dotted rectangle.
  void paintFocus() const;
  // Copies the part of the image that covers `area` (client pixels) into the device context.
  void paint(HDC dc, const RECT& area) const;

  PictureBoxCore& box_;
  Scale scale_;
  HWND window_ = nullptr;  // Destroyed with its parent, or by this object if it is still there.
  GdiObject<HBITMAP> bitmap_;
  PixelSize size_{};            // The image's size, in pixels of the inner area.
  Pixel canvas_ = 0;            // The image's background, and that of the device pixels beyond it.
  AccessibleFacts accessible_;  // An image, with the description's words of what it shows.
};

}  // namespace forms::win32
