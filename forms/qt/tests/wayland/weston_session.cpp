#include "forms/qt/tests/wayland/weston_session.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// No animations, so that every screenshot shows the finished picture; no idle timeout, so
// that the screen never fades or locks during a slow run; a plain background.
const char* const kWestonIni =
    "[core]\n"
    "idle-time=0\n"
    "[shell]\n"
    "background-color=0xff405060\n"
    "animation=none\n"
    "close-animation=none\n"
    "startup-animation=none\n"
    "focus-animation=none\n";

[[noreturn]] void fail(const QString& why) {
  throw std::runtime_error(why.toStdString());
}

void end(QProcess* p) {
  if (p == nullptr || p->state() == QProcess::NotRunning)
    return;
  p->terminate();
  if (!p->waitForFinished(5000)) {
    p->kill();
    p->waitForFinished();
  }
}

}  // namespace

std::optional<QPoint> find(const QImage& screen, const QImage& part, const QRect& area) {
  const QRect fits = area.intersected(
      QRect(0, 0, screen.width() - part.width() + 1, screen.height() - part.height() + 1));
  for (int top = fits.top(); top <= fits.bottom(); ++top) {
    for (int left = fits.left(); left <= fits.right(); ++left) {
      bool same = true;
      for (int y = 0; same && y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
          if ((screen.pixel(left + x, top + y) & 0xFFFFFF) != (part.pixel(x, y) & 0xFFFFFF)) {
            same = false;
            break;
          }
        }
      }
      if (same)
        return QPoint(left, top);
    }
  }
  return std::nullopt;
}

QString WestonSession::run(const QString& command, const QStringList& arguments,
                           const QProcessEnvironment& env, int* exitCode) {
  return runProgram(env, command, arguments, exitCode);
}

WestonSession::WestonSession(Kind kind) {
  if (!root_.isValid())
    fail("no temporary folder");
  // The runtime directory must belong to the user alone, as a login session's does.
  runtimeDir_ = root_.filePath("runtime");
  if (!QDir().mkdir(runtimeDir_) ||
      !QFile::setPermissions(runtimeDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
    fail("cannot make the runtime directory");
  QDir().mkpath(root_.filePath("config"));
  QDir().mkpath(root_.filePath("shots"));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY",
                           "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "QT_SCALE_FACTOR"})
    env.remove(QString::fromLatin1(name));
  env.insert("HOME", root_.path());
  env.insert("XDG_CONFIG_HOME", root_.filePath("config"));
  env.insert("XDG_RUNTIME_DIR", runtimeDir_);
  outer_ = env;
  program_ = env;

  try {
    startXvfb();
    startWeston(kind);
    synchronisePointer();
  } catch (...) {
    stop();
    throw;
  }
}

WestonSession::~WestonSession() {
  stop();
}

void WestonSession::stop() {
  end(weston_.get());
  end(xvfb_.get());
}

void WestonSession::startXvfb() {
  // The server picks a free display and writes its number to standard output.
  xvfb_ = std::make_unique<QProcess>();
  xvfb_->start("Xvfb", {"-displayfd", "1", "-screen", "0",
                        QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight), "-nolisten", "tcp"});
  if (!xvfb_->waitForStarted(kTimeoutMs))
    fail("Xvfb does not start");
  if (!waitFor([&] {
        xvfb_->waitForReadyRead(100);
        return xvfb_->canReadLine();
      }))
    fail("Xvfb names no display");
  outer_.insert("DISPLAY", ":" + QString::fromUtf8(xvfb_->readLine()).trimmed());
}

void WestonSession::startWeston(Kind kind) {
  const QString ini = root_.filePath("weston.ini");
  const QString log = root_.filePath("weston.log");
  QFile file(ini);
  if (!file.open(QIODevice::WriteOnly) || file.write(kWestonIni) < 0)
    fail("cannot write weston.ini");
  file.close();

  // The pixman renderer, because Weston 10 can hang with GL on a virtual server; the debug
  // protocol, for screenshots and the scene graph.
  const QString socket = kind == Kind::WithXWayland ? "fine-color-mixed" : "fine-color-wayland";
  QStringList arguments = {"--backend=x11-backend.so",
                           "--use-pixman",
                           "--debug",
                           "--socket=" + socket,
                           QStringLiteral("--width=%1").arg(kWidth),
                           QStringLiteral("--height=%1").arg(kHeight),
                           "--config=" + ini,
                           "--log=" + log};
  if (kind == Kind::WithXWayland)
    arguments << "--xwayland";
  weston_ = std::make_unique<QProcess>();
  weston_->setProcessEnvironment(outer_);
  // Weston's own log goes to weston.log; what it and the programs it starts (the shell,
  // XWayland) print goes to weston.out.
  weston_->setProcessChannelMode(QProcess::MergedChannels);
  weston_->setStandardOutputFile(root_.filePath("weston.out"));
  weston_->start("weston", arguments);
  if (!weston_->waitForStarted(kTimeoutMs))
    fail("weston does not start");

  program_.insert("WAYLAND_DISPLAY", socket);
  program_.insert("XDG_SESSION_TYPE", "wayland");
  // The shell is ready when it has put up the background.
  if (!waitFor([&] {
        return weston_->state() == QProcess::Running &&
               QFile::exists(QDir(runtimeDir_).filePath(socket)) &&
               run("weston-debug", {"scene-graph"}, program_).contains("background for output");
      }))
    fail("the desktop never comes up; see " + log);

  if (kind == Kind::WithXWayland) {
    // Weston picks a free X display and starts XWayland on it when the first X client comes.
    static const QRegularExpression listening("xserver listening on display (:\\d+)");
    if (!waitFor([&] {
          QFile f(log);
          if (!f.open(QIODevice::ReadOnly))
            return false;
          const auto match = listening.match(QString::fromUtf8(f.readAll()));
          if (match.hasMatch())
            xwaylandDisplay_ = match.captured(1);
          return match.hasMatch();
        }))
      fail("XWayland never listens; see " + log);
    program_.insert("DISPLAY", xwaylandDisplay_);
  }
}

// Weston's X11 backend moves its pointer by the steps that the X pointer takes and keeps it on
// the output, so the two start out apart. A trip to one corner, the opposite one and back
// pins both to the same place.
void WestonSession::synchronisePointer() {
  for (const QPoint corner : {QPoint(0, 0), QPoint(kWidth - 1, kHeight - 1), QPoint(0, 0)})
    xdotool({"mousemove", "--sync", QString::number(corner.x()), QString::number(corner.y())});
  pointer_ = QPoint(0, 0);
}

QString WestonSession::xdotool(const QStringList& arguments) {
  return run("xdotool", arguments, outer_);
}

void WestonSession::movePointer(QPoint to) {
  // xdotool waits a long time when told to move the pointer to where it already is.
  if (to == pointer_)
    return;
  xdotool({"mousemove", "--sync", QString::number(to.x()), QString::number(to.y())});
  pointer_ = to;
}

void WestonSession::click(QPoint at) {
  movePointer(at);
  xdotool({"click", "1"});
}

void WestonSession::parkPointer() {
  movePointer(QPoint(kWidth - 1, 0));
}

void WestonSession::key(const QString& keys) {
  xdotool({"key", keys});
}

void WestonSession::pressWithSuper(const QString& key) {
  xdotool({"keydown", "super", "key", key, "keyup", "super"});
}

QString WestonSession::runOnXWayland(const QString& command, const QStringList& arguments) {
  return run(command, arguments, program_);
}

QList<Toplevel> WestonSession::toplevels() {
  // A view's header names its role, its client and, for a top-level window, its title; the
  // next line gives its place.
  static const QRegularExpression header(
      "^\\s*View \\d+ \\(role ([^,]+), PID (\\d+), surface ID \\d+, top-level window '(.*)'"
      "(?: of [^,]*)?, 0x[0-9a-f]+\\):$");
  static const QRegularExpression position(
      "^\\s*position: \\((-?\\d+), (-?\\d+)\\) -> "
      "\\((-?\\d+), (-?\\d+)\\)$");
  QList<Toplevel> result;
  std::optional<Toplevel> pending;
  for (const QString& line : run("weston-debug", {"scene-graph"}, program_).split('\n')) {
    if (const auto m = header.match(line); m.hasMatch()) {
      pending = Toplevel{m.captured(3),
                         m.captured(2).toLongLong(),
                         m.captured(1) == QStringLiteral("xdg_toplevel"),
                         {}};
    } else if (const auto p = position.match(line); p.hasMatch() && pending) {
      pending->rect = QRect(QPoint(p.captured(1).toInt(), p.captured(2).toInt()),
                            QPoint(p.captured(3).toInt() - 1, p.captured(4).toInt() - 1));
      result.append(*pending);
      pending.reset();
    }
  }
  return result;
}

QImage WestonSession::screenshot() {
  // The screenshooter writes a file named after the time into its working folder.
  const QDir shots(root_.filePath("shots"));
  QProcess p;
  p.setProcessEnvironment(program_);
  p.setWorkingDirectory(shots.path());
  p.start("weston-screenshooter", {});
  p.waitForFinished(kTimeoutMs);
  QImage image;
  for (const QString& name : shots.entryList({"*.png"}, QDir::Files)) {
    image.load(shots.filePath(name));
    QFile::remove(shots.filePath(name));
  }
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace testsupport
