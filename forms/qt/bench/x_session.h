#pragma once

// What the screen benchmarks share: a private X server with a window manager, pixels read
// back through the server, synthetic clicks through the XTEST extension, the programs under
// test started and stopped with the same treatment, and the quartiles of what was measured.

#include <sys/prctl.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "bench/statistics.h"

namespace bench {

// Where the client area of both windows lies on the screen.
inline constexpr int kClientX = 122, kClientY = 46;

// A pixel of the client area, and the colour to see there.
struct Probe {
  int x, y;
  std::uint32_t rgb;
};

// An X server and a window manager of their own, in a private home folder. Both are ended
// when the session goes.
class XSession {
 public:
  XSession() {
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!server_.waitForStarted() || !server_.waitForReadyRead(10000))
      return;
    display_ = ":" + server_.readLine().trimmed();
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("DISPLAY", QString::fromLatin1(display_));
    env_.insert("HOME", home_.path());
    env_.insert("XDG_RUNTIME_DIR", home_.path());
    env_.remove("QT_QPA_PLATFORM");
    windowManager_.setProcessEnvironment(env_);
    windowManager_.start("openbox", {"--sm-disable"});
    windowManager_.waitForStarted();
    QThread::msleep(500);
    connection_ = xcb_connect(display_.constData(), nullptr);
    if (xcb_connection_has_error(connection_) != 0)
      return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    // Drawing on the root window with this context paints over every window on it.
    gc_ = xcb_generate_id(connection_);
    const std::uint32_t values[] = {XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS};
    xcb_create_gc(connection_, gc_, root_, XCB_GC_SUBWINDOW_MODE, values);
    background_ = pixel(1000, 760);
    ok_ = true;
  }
  ~XSession() {
    if (connection_ != nullptr)
      xcb_disconnect(connection_);
    windowManager_.terminate();
    windowManager_.waitForFinished();
    server_.terminate();
    server_.waitForFinished();
  }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ok() const { return ok_; }
  const QProcessEnvironment& environment() const { return env_; }
  // The colour of the empty screen.
  std::uint32_t background() const { return background_; }

  // The colour of one pixel of the screen, 0xRRGGBB.
  std::uint32_t pixel(int x, int y) {
    auto cookie =
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 1, 1, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
    std::uint32_t value = 0;
    if (reply != nullptr) {
      std::memcpy(&value, xcb_get_image_data(reply), 4);
      std::free(reply);
    }
    return value & 0xFFFFFF;
  }

  // Whether every probe of the client area shows its colour.
  bool shows(const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
      if (pixel(kClientX + p.x, kClientY + p.y) != p.rgb)
        return false;
    }
    return true;
  }

  // Paints a rectangle of the client area in one colour, over whatever window shows there,
  // and waits until the server has done it. The program that owns the window is not told.
  void paint(int x, int y, int width, int height, std::uint32_t rgb) {
    const std::uint32_t values[] = {rgb};
    xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, values);
    const xcb_rectangle_t r = {
        static_cast<std::int16_t>(kClientX + x), static_cast<std::int16_t>(kClientY + y),
        static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
    xcb_poly_fill_rectangle(connection_, root_, gc_, 1, &r);
    sync();
  }

  // Moves the pointer to a point of the client area, as a person's hand would.
  void moveTo(int x, int y) {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                        static_cast<std::int16_t>(kClientX + x),
                        static_cast<std::int16_t>(kClientY + y), 0);
    sync();
  }

  // Presses and releases the first button where the pointer is, and returns as soon as the
  // server has the two events.
  void click() {
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
  }

 private:
  void sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  QTemporaryDir home_;
  QProcess server_, windowManager_;
  QByteArray display_;
  QProcessEnvironment env_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_gcontext_t gc_ = 0;
  std::uint32_t background_ = 0;
  bool ok_ = false;
};

// A program under test in the session: started, and stopped when it goes out of scope, and
// waited for until it has gone.
class Program {
 public:
  Program(XSession& session, const QString& path) {
    process_.setProcessEnvironment(session.environment());
    clock_.start();
    process_.start(path, {});
  }
  ~Program() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() { return process_.waitForStarted(); }
  qint64 pid() const { return process_.processId(); }
  // Milliseconds since exec.
  double elapsed() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

 private:
  QProcess process_;
  QElapsedTimer clock_;
};

// Polls until the probes all show, for at most the deadline, and returns the milliseconds
// that the clock had run when they did, or nothing. A program puts a changed rectangle on the
// screen in one piece, so the first probe alone is read until it shows, every 50 µs, and then
// all of them; that keeps the polling fine and the server's load small.
template <class Clock>
std::optional<double> waitFor(XSession& session, const std::vector<Probe>& probes,
                              const Clock& clock, int deadlineMs = 20000) {
  // Sleeps of 50 µs, not the 50 µs more that the kernel may add by default.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  QDeadlineTimer deadline(deadlineMs);
  const std::vector<Probe> first(probes.begin(), probes.begin() + 1);
  for (;;) {
    if (session.shows(first)) {
      const double when = clock();
      if (session.shows(probes))
        return when;
    }
    if (deadline.hasExpired())
      return std::nullopt;
    QThread::usleep(50);
  }
}

}  // namespace bench
