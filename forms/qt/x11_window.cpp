#include "forms/qt/x11_window.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace forms::qt {

namespace {

// WM_SIZE_HINTS, as ICCCM lays it out: 18 values of 32 bits.
constexpr int kHintsLength = 18;
constexpr int kFlags = 0, kWidthIncrement = 9, kHeightIncrement = 10, kBaseWidth = 15,
              kBaseHeight = 16;
constexpr std::uint32_t kResizeIncrement = 1u << 6, kBaseSize = 1u << 8;
// The largest difference, in device pixels, between the size asked for and the size that a
// window manager cut to the toolkit's increments: one increment, at a ratio of up to 16.
constexpr int kLargestCut = 16;

xcb_connection_t* connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

}  // namespace

X11Window::X11Window(QWidget& window) : window_(window) {
  onX11_ = QGuiApplication::platformName() == QStringLiteral("xcb") && connection() != nullptr;
  if (onX11_)
    qGuiApp->installNativeEventFilter(this);
}

X11Window::~X11Window() {
  if (onX11_)
    qGuiApp->removeNativeEventFilter(this);
}

void X11Window::want(QSize device) {
  wanted_ = device;
  if (onX11_ && window_.internalWinId() != 0) {
    correct();
    // The size again, after the hints: a window manager takes them in the order they come.
    xcb_connection_t* c = connection();
    const std::uint32_t size[] = {static_cast<std::uint32_t>(device.width()),
                                  static_cast<std::uint32_t>(device.height())};
    xcb_configure_window(c, static_cast<xcb_window_t>(window_.internalWinId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(c);
  }
}

bool X11Window::correct() {
  xcb_connection_t* c = connection();
  const auto window = static_cast<xcb_window_t>(window_.internalWinId());
  const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(
      xcb_get_property_reply(c,
                             xcb_get_property(c, 0, window, XCB_ATOM_WM_NORMAL_HINTS,
                                              XCB_ATOM_WM_SIZE_HINTS, 0, kHintsLength),
                             nullptr));
  if (!reply || reply->format != 32 ||
      xcb_get_property_value_length(reply.get()) <
          static_cast<int>(kHintsLength * sizeof(std::uint32_t)))
    return false;
  std::uint32_t hints[kHintsLength];
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  std::copy(values, values + kHintsLength, hints);
  const bool incrementOfOne = (hints[kFlags] & kResizeIncrement) == 0 ||
                              (hints[kWidthIncrement] == 1 && hints[kHeightIncrement] == 1);
  const bool noBase =
      (hints[kFlags] & kBaseSize) == 0 || (hints[kBaseWidth] == 0 && hints[kBaseHeight] == 0);
  if (incrementOfOne && noBase)
    return false;
  hints[kFlags] |= kResizeIncrement | kBaseSize;
  hints[kWidthIncrement] = hints[kHeightIncrement] = 1;
  hints[kBaseWidth] = hints[kBaseHeight] = 0;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, kHintsLength, hints);
  xcb_flush(c);
  return true;
}

std::optional<FrameExtents> X11Window::frame() const {
  if (!onX11_ || window_.internalWinId() == 0)
    return std::nullopt;
  xcb_connection_t* c = connection();
  static constexpr char kName[] = "_NET_FRAME_EXTENTS";
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE)
    return std::nullopt;
  const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
      c,
      xcb_get_property(c, 0, static_cast<xcb_window_t>(window_.internalWinId()), atom->atom,
                       XCB_ATOM_CARDINAL, 0, 4),
      nullptr));
  if (!reply || reply->format != 32 ||
      xcb_get_property_value_length(reply.get()) < static_cast<int>(4 * sizeof(std::uint32_t)))
    return std::nullopt;
  // Left, right, top, bottom.
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  auto side = [](std::uint32_t pixels) {
    return static_cast<int>(std::min<std::uint32_t>(pixels, 1u << 16));
  };
  return FrameExtents{side(v[0]), side(v[2]), side(v[1]), side(v[3])};
}

bool X11Window::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || window_.internalWinId() == 0)
    return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
    return false;
  const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
  if (notify->window != static_cast<xcb_window_t>(window_.internalWinId()) ||
      notify->atom != XCB_ATOM_WM_NORMAL_HINTS || notify->state != XCB_PROPERTY_NEW_VALUE)
    return false;
  if (!correct() || wanted_.isEmpty())
    return false;
  // The toolkit wrote its own hints, and a window manager may have cut the window to them
  // already: unless the size is another by far, as after a resize by hand, it is asked for
  // again.
  const QSize now = window_.size() * window_.devicePixelRatioF();
  if (std::abs(now.width() - wanted_.width()) <= kLargestCut &&
      std::abs(now.height() - wanted_.height()) <= kLargestCut)
    want(wanted_);
  return false;
}

}  // namespace forms::qt
