// Start-up time of fine-color to its first frame on the display systems of today's Linux
// desktops: X11 (Xvfb with openbox), X11 through XWayland in Weston, and Wayland in Weston.
//
// Usage: fine-color-session-startup-bench FINE-COLOR [RUNS]
// Starts the program RUNS times (10 unless given) in each of the three sessions, interleaved,
// and measures from exec until Picture1 shows the whole source picture on the screen. The
// screen is read through an X server in every case: Weston runs with its X11 backend inside
// its own Xvfb, so what it shows is in that server's root window. XWayland is started before
// the first run, as a desktop that offers it has it running.

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "bench/statistics.h"
#include "forms/qt/tests/support/expected.h"
#include "forms/qt/tests/wayland/weston_session.h"

namespace {

using testsupport::WestonSession;

// The root window of an X server, read whole.
class Screen {
 public:
  explicit Screen(const QString& display) {
    connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
  }
  ~Screen() { xcb_disconnect(connection_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  bool ok() const { return xcb_connection_has_error(connection_) == 0; }

  QImage grab() {
    auto cookie =
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0, width_, height_, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
    QImage image;
    if (reply != nullptr) {
      const int length = xcb_get_image_data_length(reply);
      if (length == width_ * height_ * 4) {
        image = QImage(width_, height_, QImage::Format_RGB32);
        std::memcpy(image.bits(), xcb_get_image_data(reply), static_cast<std::size_t>(length));
      }
      std::free(reply);
    }
    return image;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_;
  std::uint16_t width_, height_;
};

// The first pure red pixel in reading order.
std::optional<QPoint> firstRed(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if ((line[x] & 0xFFFFFF) == 0xFF0000)
        return QPoint(x, y);
    }
  }
  return std::nullopt;
}

// Whether the screen shows the whole picture somewhere. The red disc's first pixel in reading
// order is the screen's first red pixel, as nothing else on it is pure red before a click.
bool showsPicture(const QImage& screen, const QImage& picture, QPoint pictureRed) {
  const auto red = firstRed(screen);
  if (!red)
    return false;
  const QPoint at = *red - pictureRed;
  if (!screen.rect().contains(QRect(at, picture.size())))
    return false;
  return !testsupport::firstDifference(screen.copy(QRect(at, picture.size())), picture);
}

struct Session {
  const char* name;
  QProcessEnvironment env;
  std::unique_ptr<Screen> screen;
  std::vector<double> milliseconds;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: fine-color-session-startup-bench FINE-COLOR [RUNS]\n");
    return 2;
  }
  const QString program = QString::fromLocal8Bit(argv[1]);
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const QImage picture = testsupport::sourceImage();
  const QPoint pictureRed = *firstRed(picture);

  // X11: Xvfb with openbox, as the X11 end-to-end test and the other start-up benchmark have.
  QTemporaryDir home;
  QProcess xvfb;
  xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  if (!xvfb.waitForStarted() || !xvfb.waitForReadyRead(10000))
    return 1;
  const QString display = ":" + QString::fromUtf8(xvfb.readLine()).trimmed();
  QProcessEnvironment x11 = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
    x11.remove(QString::fromLatin1(name));
  x11.insert("DISPLAY", display);
  x11.insert("HOME", home.path());
  x11.insert("XDG_RUNTIME_DIR", home.path());
  QProcess openbox;
  openbox.setProcessEnvironment(x11);
  openbox.start("openbox", {"--sm-disable"});
  openbox.waitForStarted();
  QThread::msleep(500);

  std::unique_ptr<WestonSession> mixed, waylandOnly;
  try {
    mixed = std::make_unique<WestonSession>(WestonSession::Kind::WithXWayland);
    waylandOnly = std::make_unique<WestonSession>(WestonSession::Kind::WaylandOnly);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  mixed->runOnXWayland("xprop", {"-root", "-len", "0"});  // XWayland starts on demand.

  Session sessions[] = {
      {"X11 (Xvfb, openbox)", x11, std::make_unique<Screen>(display), {}},
      {"X11 through XWayland (Weston)",
       mixed->programEnvironment(),
       std::make_unique<Screen>(mixed->outerDisplay()),
       {}},
      {"Wayland (Weston)",
       waylandOnly->programEnvironment(),
       std::make_unique<Screen>(waylandOnly->outerDisplay()),
       {}},
  };
  for (int run = 0; run < runs; ++run) {
    for (Session& s : sessions) {
      if (!s.screen->ok())
        return 1;
      QProcess p;
      p.setProcessEnvironment(s.env);
      QElapsedTimer clock;
      clock.start();
      p.start(program, {});
      if (!p.waitForStarted())
        return 1;
      QDeadlineTimer deadline(20000);
      while (!showsPicture(s.screen->grab(), picture, pictureRed)) {
        if (deadline.hasExpired()) {
          std::fprintf(stderr, "no first frame in %s\n", s.name);
          return 1;
        }
      }
      s.milliseconds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
      p.terminate();
      p.waitForFinished(5000);
      // The next start must not find this window's last frame.
      while (showsPicture(s.screen->grab(), picture, pictureRed)) {
        if (deadline.hasExpired()) {
          std::fprintf(stderr, "the window stays on the screen in %s\n", s.name);
          return 1;
        }
        QThread::msleep(5);
      }
    }
  }
  const double x11Median = bench::median(sessions[0].milliseconds);
  for (const Session& s : sessions) {
    const auto [least, most] = std::minmax_element(s.milliseconds.begin(), s.milliseconds.end());
    std::printf(
        "start-up to first frame, %s, %d runs: median %.1f ms (%.1f to %.1f), %.2f of X11\n",
        s.name, runs, bench::median(s.milliseconds), *least, *most,
        bench::median(s.milliseconds) / x11Median);
  }
  mixed.reset();
  waylandOnly.reset();
  openbox.terminate();
  openbox.waitForFinished();
  xvfb.terminate();
  xvfb.waitForFinished();
  return 0;
}
