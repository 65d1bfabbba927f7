#pragma once

// An X display for the end-to-end tests, and the means to drive it as a person would: the
// helper programs that click, type, read window titles and geometry, and take screenshots.
// The display is either a private X server with a window manager, which the session starts and
// stops, or one that the environment names and someone else looks after.

#include <QDeadlineTimer>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

namespace testsupport {

inline constexpr int kXTimeoutMs = 20000;

// Waits until the condition holds, looking again every 25 ms; false if it never did in time.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = kXTimeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    if (condition())
      return true;
    QThread::msleep(25);
  }
  return condition();
}

// Runs a helper program in the environment, waits for it and returns its standard output,
// trimmed. Its exit code goes to `exitCode`: -1 if it crashed or did not end in time.
inline QString runProgram(const QProcessEnvironment& environment, const QString& command,
                          const QStringList& arguments, int* exitCode = nullptr) {
  QProcess p;
  p.setProcessEnvironment(environment);
  p.start(command, arguments);
  if (!p.waitForFinished(kXTimeoutMs)) {
    p.kill();
    p.waitForFinished();
  }
  if (exitCode != nullptr)
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class XSession {
 public:
  XSession() : environment_(QProcessEnvironment::systemEnvironment()) {}
  ~XSession() { stop(); }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Starts a private X server of the given screen size, which picks a free display, and a
  // window manager on it unless told otherwise. Programs started through the session get a
  // home of their own. Further screens of the server, if any, follow the first. Returns what
  // went wrong, or nothing.
  QString start(const QString& screen = QStringLiteral("1024x768x24"),
                bool withWindowManager = true, const QStringList& furtherScreens = {}) {
    if (!home_.isValid())
      return QStringLiteral("no temporary folder");
    environment_.insert("HOME", home_.path());
    environment_.insert("XDG_RUNTIME_DIR", home_.path());
    environment_.insert("XDG_CONFIG_HOME", home_.path() + "/config");
    environment_.remove("QT_QPA_PLATFORM");
    environment_.remove("WAYLAND_DISPLAY");

    // The server writes the number of the display it chose to standard output.
    server_ = std::make_unique<QProcess>();
    QStringList arguments = {"-displayfd", "1", "-screen", "0", screen};
    for (qsizetype i = 0; i < furtherScreens.size(); ++i)
      arguments << "-screen" << QString::number(i + 1) << furtherScreens[i];
    server_->start("Xvfb", arguments << "-nolisten"
                                     << "tcp");
    if (!server_->waitForStarted(kXTimeoutMs))
      return QStringLiteral("Xvfb does not start");
    if (!waitFor([&] {
          server_->waitForReadyRead(100);
          return server_->canReadLine();
        }))
      return QStringLiteral("Xvfb names no display");
    environment_.insert("DISPLAY", ":" + QString::fromUtf8(server_->readLine()).trimmed());
    if (!withWindowManager)
      return {};

    windowManager_ = std::make_unique<QProcess>();
    windowManager_->setProcessEnvironment(environment_);
    windowManager_->start("openbox", {"--sm-disable"});
    if (!windowManager_->waitForStarted(kXTimeoutMs))
      return QStringLiteral("openbox does not start");
    return waitForWindowManager();
  }

  // Uses the display that DISPLAY names, whose window manager someone else started.
  QString attach() {
    if (environment_.value("DISPLAY").isEmpty())
      return QStringLiteral("DISPLAY is not set");
    return waitForWindowManager();
  }

  void stop() {
    for (auto* p : {windowManager_.get(), server_.get()}) {
      if (p != nullptr && p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(5000))
          p->kill();
      }
    }
    windowManager_.reset();
    server_.reset();
  }

  QProcessEnvironment& environment() { return environment_; }

  // Runs a helper program on the display and returns its standard output, trimmed.
  QString run(const QString& command, const QStringList& arguments, int* exitCode = nullptr) {
    return runProgram(environment_, command, arguments, exitCode);
  }
  QString xdotool(const QStringList& arguments) { return run("xdotool", arguments); }

  // The first visible window whose title matches the pattern, as xdotool names it; empty for
  // none.
  QString findWindow(const QString& titlePattern) {
    return xdotool({"search", "--onlyvisible", "--name", titlePattern}).section('\n', 0, 0);
  }
  // The window's title, as the X server holds it.
  QString title(const QString& window) { return xdotool({"getwindowname", window}); }
  bool viewable(const QString& window) {
    return run("xwininfo", {"-id", window}).contains(QStringLiteral("IsViewable"));
  }
  // The window's place on the screen and its size, as the X server has them.
  QRect geometry(const QString& window) {
    const QStringList lines = run("xwininfo", {"-id", window}).split('\n');
    auto value = [&](const QString& label) {
      for (const QString& line : lines) {
        if (line.trimmed().startsWith(label))
          return line.section(':', 1).trimmed().toInt();
      }
      return -1;
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height")};
  }

  QImage screenshot() {
    QProcess p;
    p.setProcessEnvironment(environment_);
    p.start("import", {"-window", "root", "png:-"});
    p.waitForFinished(kXTimeoutMs);
    return QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
  }

  // Moves the pointer to a point of the screen and waits until it is there. A move that waits
  // for the pointer to arrive where it already is would wait for a motion that never comes, so
  // the pointer is moved only when it is elsewhere.
  void moveTo(QPoint onScreen) {
    const QString at = xdotool({"getmouselocation"});
    const QString wanted = QStringLiteral("x:%1 y:%2 ").arg(onScreen.x()).arg(onScreen.y());
    if (!at.startsWith(wanted)) {
      xdotool(
          {"mousemove", "--sync", QString::number(onScreen.x()), QString::number(onScreen.y())});
    }
  }

  // A click of the left button at a point of the screen, `count` times.
  void click(QPoint onScreen, int count = 1) {
    moveTo(onScreen);
    if (count == 1) {
      xdotool({"click", "1"});
    } else {
      xdotool({"click", "--repeat", QString::number(count), "--delay", "5", "1"});
    }
  }

 private:
  QString waitForWindowManager() {
    if (!waitFor([&] {
          return run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
        }))
      return QStringLiteral("the window manager never comes up");
    return {};
  }

  QTemporaryDir home_;
  QProcessEnvironment environment_;
  std::unique_ptr<QProcess> server_, windowManager_;
};

}  // namespace testsupport
