#pragma once

// A private Wayland desktop for tests: Weston with its X11 backend inside its own Xvfb, so
// that xdotool on the Xvfb drives Weston's seat as a person's mouse and keyboard would. With
// XWayland it is the mixed session of today's desktops; without it, a Wayland-only one.
//
// Everything lives in a private temporary folder: the runtime directory (mode 0700) with its
// own socket name, the home and configuration folders and Weston's log. Nothing of the
// caller's desktop is used.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "forms/qt/tests/support/x_session.h"

namespace testsupport {

// A top-level window as the compositor's scene graph lists it.
struct Toplevel {
  QString title;
  qint64 pid = 0;         // The client process that owns the surface, as Weston reports it.
  bool xdgShell = false;  // A native Wayland window; false for a window of XWayland.
  QRect rect;             // The whole surface on the screen, the client's decoration included.
};

class WestonSession {
 public:
  enum class Kind { WaylandOnly, WithXWayland };
  static constexpr int kTimeoutMs = 20000;

  // Starts Xvfb and Weston and waits until the desktop is ready; throws std::runtime_error
  // if it cannot.
  explicit WestonSession(Kind kind);
  ~WestonSession();
  WestonSession(const WestonSession&) = delete;
  WestonSession& operator=(const WestonSession&) = delete;

  // The environment of a program in this session: WAYLAND_DISPLAY, XDG_RUNTIME_DIR and
  // XDG_SESSION_TYPE, and DISPLAY naming XWayland's server in the mixed session (unset in a
  // Wayland-only one). No QT_QPA_PLATFORM.
  QProcessEnvironment programEnvironment() const { return program_; }
  QString xwaylandDisplay() const { return xwaylandDisplay_; }
  // The Xvfb display whose one window shows Weston's output, at the origin.
  QString outerDisplay() const { return outer_.value("DISPLAY"); }

  // The top-level windows that the compositor shows now, top first.
  QList<Toplevel> toplevels();
  // A screenshot of the whole output, taken by the compositor.
  QImage screenshot();

  // Input through the Xvfb that holds Weston's window, in output coordinates.
  void movePointer(QPoint to);
  void click(QPoint at);
  // Moves the pointer onto the panel at the top right, where its image covers no window.
  void parkPointer();
  void key(const QString& keys);
  void pressWithSuper(const QString& key);

  // Runs a command with the given environment and returns its standard output.
  static QString run(const QString& command, const QStringList& arguments,
                     const QProcessEnvironment& env, int* exitCode = nullptr);
  // Runs a command on XWayland's X server.
  QString runOnXWayland(const QString& command, const QStringList& arguments);

 private:
  void startXvfb();
  void startWeston(Kind kind);
  void synchronisePointer();
  QString xdotool(const QStringList& arguments);
  void stop();

  QTemporaryDir root_;
  std::unique_ptr<QProcess> xvfb_, weston_;
  QProcessEnvironment outer_, program_;
  QString runtimeDir_, xwaylandDisplay_;
  QPoint pointer_;
};

// Where the image `part` lies in `screen`, searched with its top-left corner inside `area`;
// nothing if it is not there pixel for pixel.
std::optional<QPoint> find(const QImage& screen, const QImage& part, const QRect& area);

}  // namespace testsupport
