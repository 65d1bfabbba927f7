#pragma once

// What a window does on X11 beyond the toolkit: it keeps its own size hints, and reads the frame
// that the window manager draws around it in device pixels, where the toolkit gives it in
// logical ones, rounded.
//
// The toolkit writes a resize increment of one logical
// pixel into WM_NORMAL_HINTS, scaled to device pixels and rounded, with a base size that it
// scales from none: 2 × 2 and −2 at a ratio of 1.5. A window manager that honours increments
// then cuts the window to them, and the client area comes out a device pixel narrower than the
// scaling rule gives. This keeps the window's own hints at an increment of one device pixel and
// a base size of none, whenever the toolkit writes them, and asks for the size again that a
// window manager cut to the toolkit's increments meanwhile. Elsewhere than on X11 it does
// nothing.

#include <QAbstractNativeEventFilter>
#include <QSize>
#include <optional>

#include "forms/scaling.h"

class QWidget;

namespace forms::qt {

class X11Window final : public QAbstractNativeEventFilter {
 public:
  // The window must outlive this.
  explicit X11Window(QWidget& window);
  ~X11Window() override;
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // The client area's size that the window asks for, in device pixels.
  void want(QSize device);

  // The frame that the window manager draws around the window, in device pixels, as it says
  // in _NET_FRAME_EXTENTS; nothing where it does not say, or off X11.
  std::optional<FrameExtents> frame() const;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  // Writes an increment of one device pixel and no base size where the hints have others, and
  // tells whether it did.
  bool correct();

  QWidget& window_;
  bool onX11_ = false;
  QSize wanted_;
};

}  // namespace forms::qt
