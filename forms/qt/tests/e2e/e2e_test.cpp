// End to end, as a person would: the installed program in a real X server with a window
// manager, driven with clicks and keys through xdotool, and checked against screenshots.
//
// FINE_COLOR_BINARY names the program under test.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include <unistd.h>

#include "forms/qt/tests/support/expected.h"
#include "forms/qt/tests/support/form1_on_screen.h"
#include "forms/qt/tests/support/process.h"
#include "forms/qt/tests/support/x_session.h"
#include "forms/scaling.h"
#include "forms/watchdog.h"

namespace {

using testsupport::kButtonCentre;
using testsupport::kXTimeoutMs;
using testsupport::waitFor;

constexpr int kTimeoutMs = kXTimeoutMs;
const char* const kResult = testsupport::kResultTitle;

// The client area's place on the screen.
const QPoint kClient(122, 46);

// What a start says that cannot make the start watchdog's thread.
const char* const kNoThread =
    "fine-color: cannot make a thread (Resource temporarily unavailable); the limit on "
    "processes (ulimit -u) may leave no room for one\n";

// How long a start may take before the test gives up on its window. The program shows its
// window or ends itself, with the start watchdog's line, within the watchdog's bound, however
// busy the machine; the test waits for that and for the watchdog's line to arrive, and never
// gives up on a start that the program may still finish.
constexpr int kStartTimeoutMs =
    int(std::chrono::milliseconds(forms::StartWatchdog::kLongestStart).count()) + 15000;

// The program's first visible window called Form1 on the display of `env`, as xdotool names
// it, once it shows; empty if the program ended first or showed none within kStartTimeoutMs.
QString waitForWindow(const QProcessEnvironment& env, QProcess& program) {
  QString window;
  waitFor(
      [&] {
        window =
            testsupport::runProgram(env, "xdotool",
                                    {"search", "--onlyvisible", "--pid",
                                     QString::number(program.processId()), "--name", "^Form1$"})
                .section('\n', 0, 0);
        return !window.isEmpty() || program.state() == QProcess::NotRunning ||
               program.waitForFinished(0);
      },
      kStartTimeoutMs);
  return window;
}

// What the test says when the program shows no window: whether it ended, and how.
QByteArray noWindow(QProcess& program) {
  if (program.state() != QProcess::NotRunning)
    return QByteArrayLiteral("no window, and the program still runs");
  return "no window: the program ended with " + QByteArray::number(program.exitCode()) +
         (program.processChannelMode() == QProcess::ForwardedChannels
              ? QByteArray()
              : ", saying: " + program.readAllStandardError());
}

// Watches a display for windows that are mapped on its root, from any client, with a window
// manager or without one. A mark, a property set on the root, orders what it saw: everything
// before the mark happened before it was set.
class MapWatch {
 public:
  bool start(const QProcessEnvironment& env) {
    env_ = env;
    xev_.setProcessEnvironment(env);
    // The watcher listens only once it has connected: mark until it sees a mark. A watcher
    // that could not connect yet is started again.
    const bool listening = waitFor([&] {
      if (xev_.state() == QProcess::NotRunning) {
        xev_.start("xev", {"-root", "-event", "substructure", "-event", "property"});
        xev_.waitForStarted(kTimeoutMs);
      }
      mark();
      return seeMark(100);
    });
    seen_.clear();
    return listening;
  }
  void stop() {
    xev_.kill();
    xev_.waitForFinished();
  }
  // Sets a mark and waits until the watcher sees it. Returns the windows mapped since the last
  // mark, or -1 if the mark does not arrive.
  int windowsMappedSinceTheLastMark() {
    mark();
    if (!seeMark(kTimeoutMs))
      return -1;
    const qsizetype at = seen_.indexOf(kMark);
    const int mapped = int(seen_.left(at).count("MapNotify event"));
    seen_.remove(0, seen_.indexOf('\n', at) + 1);
    return mapped;
  }

 private:
  static constexpr const char* kMark = "_FINE_COLOR_E2E_MARK";

  void mark() {
    QProcess xprop;
    xprop.setProcessEnvironment(env_);
    xprop.start("xprop", {"-root", "-f", kMark, "32c", "-set", kMark, "1"});
    xprop.waitForFinished(kTimeoutMs);
  }
  bool seeMark(int timeoutMs) {
    return waitFor(
        [&] {
          xev_.waitForReadyRead(10);
          seen_ += xev_.readAllStandardOutput();
          return seen_.contains(kMark);
        },
        timeoutMs);
  }

  QProcessEnvironment env_;
  QProcess xev_;
  QByteArray seen_;
};

}  // namespace

class EndToEndTest : public QObject {
  Q_OBJECT

 private:
  // The display the program runs on, with a window manager, a second one with 8 bits per
  // pixel, too few for the program, without one, and a third whose first screen has 24 bits,
  // whose second has 8 and whose third has 15, the fewest that the program takes.
  testsupport::XSession x_, eightBitX_, mixedDepthX_;
  std::unique_ptr<QProcess> program_;
  MapWatch mapWatch_, eightBitMapWatch_;
  QString window_;

  QString run(const QString& command, const QStringList& arguments, int* exitCode = nullptr) {
    return x_.run(command, arguments, exitCode);
  }
  QString xdotool(const QStringList& arguments) { return x_.xdotool(arguments); }
  QString title() { return x_.title(window_); }
  bool viewable() { return x_.viewable(window_); }
  QImage screenshot() { return x_.screenshot(); }

  // Starts the program and waits for its window.
  void launch(const QProcessEnvironment& env) {
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(env);
    program_->setProcessChannelMode(QProcess::ForwardedChannels);
    program_->start(qEnvironmentVariable("FINE_COLOR_BINARY"), {});
    QVERIFY2(program_->waitForStarted(kTimeoutMs), "the program does not start");
    window_ = waitForWindow(env, *program_);
    QVERIFY2(!window_.isEmpty(), noWindow(*program_).constData());
  }

  void startProgram() {
    launch(x_.environment());
    if (QTest::currentTestFailed())
      return;
    // Wait for the first frame: Picture1 shows the picture.
    const bool shown =
        waitFor([&] { return testsupport::showsPicture(screenshot(), kClient, forms::Scale()); });
    if (!shown)
      screenshot().save(QDir::temp().filePath("fine-color-e2e-failure.png"));
    QVERIFY2(shown, "Picture1 never shows the picture (screenshot: fine-color-e2e-failure.png)");
  }

  void stopProgram() {
    if (program_ && program_->state() != QProcess::NotRunning) {
      program_->kill();
      program_->waitForFinished();
    }
    program_.reset();
  }

  void click(QPoint inClient, QPoint client = kClient) { x_.click(inClient + client); }

  // The session's environment with the changes: "NAME=value" sets, "NAME" removes. In a value,
  // $DISPLAYNUMBER is the session's display number and $DISPLAY its display.
  static QProcessEnvironment withChanges(testsupport::XSession& x, const QStringList& changes) {
    QProcessEnvironment env = x.environment();
    const QString display = env.value("DISPLAY");
    for (QString e : changes) {
      e.replace("$DISPLAYNUMBER", display.mid(1)).replace("$DISPLAY", display);
      const qsizetype equals = e.indexOf('=');
      if (equals < 0) {
        env.remove(e);
      } else {
        env.insert(e.left(equals), e.mid(equals + 1));
      }
    }
    return env;
  }

  // The shell commands that hold the program to `processes` processes of its user. Root is
  // not held to the limit, so the program runs then as a user of its own, whom no other
  // process, of this test or another, counts against.
  static QString processLimit(int processes) {
    const QString limit = QStringLiteral("ulimit -u %1").arg(processes);
    if (geteuid() != 0)
      return limit;
    const QString user = QString::number(40000 + QCoreApplication::applicationPid() % 20000);
    return limit +
           QStringLiteral("; exec setpriv --reuid=%1 --regid=%1 --clear-groups \"$0\"").arg(user);
  }

  // Starts the program, after the shell commands if there are any: the shell replaces itself
  // with the program, which keeps the shell's process.
  static void startThroughShell(QProcess& p, const QString& shell, const QStringList& arguments) {
    const QString binary = qEnvironmentVariable("FINE_COLOR_BINARY");
    if (shell.isEmpty()) {
      p.start(binary, arguments);
    } else {
      // Descriptors that the test runner left open would count against a limit on open files;
      // a shell in a terminal has none.
      const QString closeInherited =
          "for fd in /proc/$$/fd/*; do n=${fd##*/}; [ \"$n\" -gt 2 ] && eval \"exec $n>&-\"; "
          "done; ";
      p.start("bash", QStringList{"-c", closeInherited + shell + "; exec \"$0\" \"$@\"", binary} +
                          arguments);
    }
  }

  // The window's client area on the screen, as the window system has it now.
  QRect clientOnScreen() { return x_.geometry(window_); }

  void verifyResultOnScreen() {
    QVERIFY2(waitFor([&] { return title() == kResult; }), qPrintable("title: " + title()));
    QString why;
    QVERIFY2(testsupport::showsResult(screenshot(), kClient, forms::Scale(), &why),
             qPrintable(why));
  }

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariableIsEmpty("FINE_COLOR_BINARY"), "FINE_COLOR_BINARY is not set");
    for (testsupport::XSession* x : {&x_, &eightBitX_, &mixedDepthX_}) {
      for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
                               "QT_FATAL_WARNINGS", "QT_FATAL_CRITICALS", "QT_STYLE_OVERRIDE"})
        x->environment().remove(name);
    }
    // The screen is 1024 × 768 unless FINE_COLOR_TEST_SCREEN names another, such as
    // 1920x1080x24; the tests hold on either.
    QString failure = x_.start(qEnvironmentVariable("FINE_COLOR_TEST_SCREEN", "1024x768x24"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = eightBitX_.start(QStringLiteral("1024x768x8"), false);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = mixedDepthX_.start(QStringLiteral("1024x768x24"), false,
                                 {QStringLiteral("800x600x8"), QStringLiteral("800x600x15")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(mapWatch_.start(x_.environment()) && eightBitMapWatch_.start(eightBitX_.environment()),
             "xev does not watch the displays");
  }

  void cleanup() { stopProgram(); }

  void cleanupTestCase() {
    mapWatch_.stop();
    eightBitMapWatch_.stop();
    mixedDepthX_.stop();
    eightBitX_.stop();
    x_.stop();
  }

  void opensAtItsPlaceWithItsTitle() {
    startProgram();
    QCOMPARE(title(), QStringLiteral("Form1"));
    const QString info = run("xwininfo", {"-id", window_});
    QVERIFY2(info.contains("Absolute upper-left X:  122") &&
                 info.contains("Absolute upper-left Y:  46") && info.contains("Width: 422") &&
                 info.contains("Height: 504"),
             qPrintable(info));
    // Picture2 is blank: one colour throughout.
    QVERIFY(testsupport::showsBlank(screenshot(), kClient, forms::Scale()));
  }

  void clickShowsTheResultAndSurvivesMinimising() {
    startProgram();
    click(kButtonCentre);
    verifyResultOnScreen();

    xdotool({"windowminimize", "--sync", window_});
    QVERIFY(waitFor([&] { return !viewable(); }));
    run("wmctrl", {"-i", "-a", window_});
    QVERIFY(waitFor([&] { return viewable(); }));
    QThread::msleep(200);
    verifyResultOnScreen();
  }

  void rapidClicksAllComplete() {
    startProgram();
    x_.click(kButtonCentre + kClient, 200);
    verifyResultOnScreen();
  }

  void tabThenSpaceRunsTheDetection() {
    startProgram();
    xdotool({"windowactivate", "--sync", window_});
    xdotool({"key", "Tab"});
    xdotool({"key", "space"});
    verifyResultOnScreen();
  }

  // Every way in which a start fails says so in one line, with the exit code, and opens no
  // window, at once: each cause here can be known before the toolkit starts, or the toolkit
  // says it as it starts. A line that ends in a line end is the whole of standard error; any
  // other is how it starts.
  void startFailuresGetOneLineAndNoWindow_data() {
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QStringList>("environment");  // "NAME=value" sets, "NAME" removes.
    QTest::addColumn<bool>("eightBits");           // On the server with 8 bits per pixel.
    QTest::addColumn<bool>("fullDisk");            // Standard output goes to /dev/full.
    QTest::addColumn<QString>("shell");  // Shell commands that run before the program, if any.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("line");
    const QByteArray help = " (try 'fine-color --help')\n";
    auto row = [](const char* name, QByteArrayList arguments, QStringList environment, int exitCode,
                  const QByteArray& line, bool eightBits = false, bool fullDisk = false,
                  const QString& shell = {}) {
      QTest::newRow(name) << arguments << environment << eightBits << fullDisk << shell << exitCode
                          << line;
    };
    auto shellRow = [&](const char* name, const QString& shell, const QByteArray& line) {
      row(name, {}, {}, 1, line, false, false, shell);
    };

    // The command line: only --help and --version.
    row("unknown option", {"--frobnicate"}, {}, 2,
        "fine-color: unknown option '--frobnicate'" + help);
    row("garbage", {"%s%n\x01\x7f"}, {}, 2,
        "fine-color: takes no arguments, but was given '%s%n?\?'" + help);
    row("very long", {QByteArray(100000, 'x')}, {}, 2,
        "fine-color: takes no arguments, but was given '" + QByteArray(60, 'x') + "\u2026'" + help);
    row("not UTF-8", {"\xff\xfe\xc3("}, {}, 2, "fine-color: takes no arguments, but was given '");
    row("after a good one", {"--version", "extra"}, {}, 2,
        "fine-color: takes nothing after --version, but was given 'extra'" + help);
    // The toolkit's own options are not passed on.
    row("window title and geometry",
        {"-qwindowtitle", "Hello", "-qwindowgeometry", "300x200+400+300"}, {}, 2,
        "fine-color: unknown option '-qwindowtitle'" + help);
    row("style and direction", {"-style", "windows", "-reverse"}, {}, 2,
        "fine-color: unknown option '-style'" + help);
    row("visual", {"-visual", "0"}, {}, 2, "fine-color: unknown option '-visual'" + help);
    row("style sheet of zeros", {"-stylesheet", "/dev/zero"}, {}, 2,
        "fine-color: unknown option '-stylesheet'" + help);
    row("style sheet of noise", {"-stylesheet", "/dev/urandom"}, {}, 2,
        "fine-color: unknown option '-stylesheet'" + help);
    row("platform joined", {"-platform=offscreen"}, {}, 2,
        "fine-color: unknown option '-platform'" + help);
    row("platform", {"-platform", "nonsense"}, {}, 2,
        "fine-color: unknown option '-platform'" + help);
    row("display", {"-display", "garbage"}, {}, 2, "fine-color: unknown option '-display'" + help);

    // Standard output that cannot be written.
    row("version to a full disk", {"--version"}, {}, 1,
        "fine-color: cannot write to standard output: ", false, true);
    row("help to a full disk", {"--help"}, {}, 1,
        "fine-color: cannot write to standard output: ", false, true);

    // The scale, from 1 to 16, whatever sets it.
    for (const char* scale : {"0", "-1", "nan", "inf", "1e-9", "0.5", "17", "74", "abc"}) {
      row(qPrintable(QStringLiteral("QT_SCALE_FACTOR=%1").arg(scale)), {},
          {QStringLiteral("QT_SCALE_FACTOR=%1").arg(scale)}, 2,
          QByteArray("fine-color: QT_SCALE_FACTOR must be a number from 1 to 16, but is '") +
              scale + "'\n");
    }
    row("screen scaled by 74", {}, {"QT_SCREEN_SCALE_FACTORS=74"}, 1,
        "fine-color: the screen is scaled by 74, but the scale must be from 1 to 16\n");
    row("font of 7000 dots an inch", {}, {"QT_FONT_DPI=7000"}, 1,
        "fine-color: the screen is scaled by 72.9");

    // The platform plugin.
    // Only the desktop's platforms and those of the tests; on Wayland, only the xdg-shell.
    const QByteArray supported =
        "', which this program does not support (supported: minimal, "
        "offscreen, wayland, xcb)\n";
    row("unknown platform", {}, {"QT_QPA_PLATFORM=nonsense"}, 2,
        "fine-color: QT_QPA_PLATFORM names the platform 'nonsense" + supported);
    row("unknown platform in a list", {}, {"QT_QPA_PLATFORM=xcb;nonsense:x=1"}, 2,
        "fine-color: QT_QPA_PLATFORM names the platform 'nonsense" + supported);
    row("no platform in a list", {}, {"QT_QPA_PLATFORM=;:"}, 2,
        "fine-color: QT_QPA_PLATFORM is ';:', which names no platform plugin (available: ");
    row("platform for a framebuffer", {}, {"QT_QPA_PLATFORM=eglfs"}, 2,
        "fine-color: QT_QPA_PLATFORM names the platform 'eglfs" + supported);
    row("framebuffer platform on X11", {},
        {"QT_QPA_PLATFORM=eglfs", "QT_QPA_EGLFS_INTEGRATION=eglfs_x11"}, 2,
        "fine-color: QT_QPA_PLATFORM names the platform 'eglfs" + supported);
    row("Vulkan display platform", {}, {"QT_QPA_PLATFORM=vkkhrdisplay"}, 2,
        "fine-color: QT_QPA_PLATFORM names the platform 'vkkhrdisplay" + supported);
    for (const char* shell :
         {"ivi-shell", "wl-shell", "qt-shell", "fullscreen-shell-v1", "nonsense"}) {
      row(qPrintable(QStringLiteral("Wayland shell %1").arg(shell)), {},
          {"QT_QPA_PLATFORM=wayland", QStringLiteral("QT_WAYLAND_SHELL_INTEGRATION=%1").arg(shell)},
          2,
          QByteArray("fine-color: QT_WAYLAND_SHELL_INTEGRATION names the shell '") + shell +
              "', which this program does not support (supported: xdg-shell)\n");
    }

    // What the toolkit would read and crash on.
    for (const char* file : {"/dev/zero", "/dev/urandom"}) {
      row(qPrintable(QStringLiteral("logging rules from %1").arg(file)), {},
          {QStringLiteral("QT_LOGGING_CONF=%1").arg(file)}, 2,
          "fine-color: QT_LOGGING_CONF must name a readable file of logging rules, but it names "
          "a device, a pipe or a folder\n");
    }
    row("generic input plugin", {}, {"QT_QPA_GENERIC_PLUGINS=evdevtouch:/dev/null"}, 2,
        "fine-color: QT_QPA_GENERIC_PLUGINS is not supported: the window needs no generic input "
        "plugin (unset it)\n");

    // The display.
    row("no DISPLAY", {}, {"DISPLAY"}, 1,
        "fine-color: cannot open a display (DISPLAY is not set; WAYLAND_DISPLAY is not set)\n");
    row("DISPLAY of no server", {}, {"DISPLAY=:987"}, 1,
        "fine-color: cannot open a display (DISPLAY is ':987'; WAYLAND_DISPLAY is not set)\n");
    // A display name that the X library would misread is refused before it sees it; the line
    // says what is wrong with it. $DISPLAY is the running server's.
    const QByteArray notADisplay =
        "fine-color: DISPLAY is not an X display name of the form host:display.screen: ";
    row("DISPLAY unprintable", {}, {"DISPLAY=bad\n\x1b[2J" + QString(5000, 'x')}, 1,
        notADisplay + "it has no ':' before the display number\n");
    row("DISPLAY with a negative screen", {}, {"DISPLAY=$DISPLAY.-1"}, 1,
        notADisplay + "the screen number is not a whole number from 0 to 2147483647\n");
    row("DISPLAY with a screen past int", {}, {"DISPLAY=$DISPLAY.4294967295"}, 1,
        notADisplay + "the screen number is not a whole number from 0 to 2147483647\n");
    row("DISPLAY with a negative number", {}, {"DISPLAY=:-1"}, 1,
        notADisplay + "the display number is not a whole number from 0 to 2147483647\n");
    row("DISPLAY of a screen that is not there", {}, {"DISPLAY=$DISPLAY.5"}, 1,
        "fine-color: cannot open a display (DISPLAY is '$DISPLAY.5'; WAYLAND_DISPLAY is not "
        "set)\n");
    row("no display and no runtime folder", {}, {"DISPLAY", "XDG_RUNTIME_DIR"}, 1,
        "fine-color: cannot open a display (DISPLAY is not set; WAYLAND_DISPLAY is not set)\n");
    row("DISPLAY of no server and no runtime folder", {}, {"DISPLAY=:987", "XDG_RUNTIME_DIR"}, 1,
        "fine-color: cannot open a display (DISPLAY is ':987'; WAYLAND_DISPLAY is not set)\n");
    // The Wayland connections that fail as they open: the toolkit ends the process itself.
    row("WAYLAND_SOCKET of no socket", {}, {"QT_QPA_PLATFORM=wayland", "WAYLAND_SOCKET=1"}, 1,
        "fine-color: cannot open a display (WAYLAND_SOCKET is '1')\n");
    row("WAYLAND_DISPLAY of an X server", {},
        {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=/tmp/.X11-unix/X$DISPLAYNUMBER"}, 1,
        "fine-color: cannot open a display (WAYLAND_DISPLAY is "
        "'/tmp/.X11-unix/X$DISPLAYNUMBER')\n");
    row("8 bits per pixel", {}, {}, 1, "fine-color: needs a display of 15 or more bits per pixel\n",
        true);

    // Resource limits below what the program needs are named. Under the sanitizers some of
    // them cannot be tried: their runtime cannot start within a limit on the address space,
    // reads the process's memory map through a file of its own when it checks a type, and
    // makes a thread of its own to look for leaks at exit.
    const bool sanitized = !qEnvironmentVariableIsEmpty("FINE_COLOR_E2E_ADDRESS_SANITIZER");
    if (!sanitized) {
      shellRow("4 open files", "ulimit -n 4",
               "fine-color: the limit on open files (ulimit -n) is 4 files, but the program "
               "needs at least 16 files\n");
    }
    shellRow("6 open files", "ulimit -n 6",
             "fine-color: the limit on open files (ulimit -n) is 6 files, but the program needs "
             "at least 16 files\n");
    shellRow("a stack of 64 KiB", "ulimit -s 64",
             "fine-color: the limit on stack size (ulimit -s) is 64 KiB, but the program needs "
             "at least 256 KiB\n");
    if (!sanitized) {
      for (const char* kib : {"81000", "90000", "101000"}) {
        shellRow(qPrintable(QStringLiteral("an address space of %1 KiB").arg(kib)),
                 QStringLiteral("ulimit -v %1").arg(kib),
                 QByteArray("fine-color: the limit on address space (ulimit -v) is ") + kib +
                     " KiB, but the program needs at least 262144 KiB\n");
      }
      // One process for the user: no thread can be made.
      shellRow("one process", processLimit(1), kNoThread);
    }

    // The toolkit's first fatal message, even a warning made fatal. The end of this one lists
    // the styles that are installed, which are the machine's.
    row("fatal warning", {}, {"QT_FATAL_WARNINGS=1", "QT_STYLE_OVERRIDE=bogus"}, 1,
        "fine-color: QApplication: invalid style override 'bogus' passed, ignoring it.");
  }
  void startFailuresGetOneLineAndNoWindow() {
    QFETCH(QByteArrayList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, eightBits);
    QFETCH(bool, fullDisk);
    QFETCH(QString, shell);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, line);
    QProcessEnvironment env = withChanges(eightBits ? eightBitX_ : x_, environment);
    // In the line, as in the environment, $DISPLAYNUMBER and $DISPLAY are the session's.
    const QString display = (eightBits ? eightBitX_ : x_).environment().value("DISPLAY");
    line.replace("$DISPLAYNUMBER", display.mid(1).toUtf8()).replace("$DISPLAY", display.toUtf8());
    QStringList args;
    for (const QByteArray& a : arguments)
      args << QString::fromLocal8Bit(a);
    MapWatch& watch = eightBits ? eightBitMapWatch_ : mapWatch_;
    QVERIFY(watch.windowsMappedSinceTheLastMark() >= 0);

    QProcess p;
    p.setProcessEnvironment(env);
    if (fullDisk)
      p.setStandardOutputFile("/dev/full");
    startThroughShell(p, shell, args);
    QVERIFY(p.waitForFinished(kTimeoutMs));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);  // No crash, no abort.
    QCOMPARE(p.exitCode(), exitCode);
    const QByteArray error = p.readAllStandardError();
    QCOMPARE(error.count('\n'), 1);
    QVERIFY2(error.endsWith('\n') && error.size() < 400, error.constData());
    if (line.endsWith('\n')) {
      QCOMPARE(error, line);
    } else {
      QVERIFY2(error.startsWith(line), error.constData());
    }
    if (!fullDisk)
      QVERIFY(p.readAllStandardOutput().isEmpty());
    QCOMPARE(watch.windowsMappedSinceTheLastMark(), 0);
  }

  // With standard streams closed, whatever the toolkit says goes nowhere, and never into the
  // display's connection, which would otherwise take the number of standard error: the window
  // works, and closing it ends the program with 0. A normal start without XDG_RUNTIME_DIR
  // says nothing at all.
  void runsWithClosedStandardStreams_data() {
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QStringList>("environment");
    QTest::newRow("no standard error, no XDG_RUNTIME_DIR")
        << "exec 2>&-" << QStringList{"XDG_RUNTIME_DIR"};
    QTest::newRow("no standard error, every debug message")
        << "exec 2>&-" << QStringList{"QT_LOGGING_RULES=*.debug=true"};
    QTest::newRow("no standard streams at all, no XDG_RUNTIME_DIR")
        << "exec <&- >&- 2>&-" << QStringList{"XDG_RUNTIME_DIR"};
    QTest::newRow("standard error open, no XDG_RUNTIME_DIR")
        << "" << QStringList{"XDG_RUNTIME_DIR"};
  }
  void runsWithClosedStandardStreams() {
    QFETCH(QString, shell);
    QFETCH(QStringList, environment);
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(withChanges(x_, environment));
    startThroughShell(*program_, shell, {});
    QVERIFY2(program_->waitForStarted(kTimeoutMs), "the program does not start");
    window_ = waitForWindow(x_.environment(), *program_);
    QVERIFY2(!window_.isEmpty(), noWindow(*program_).constData());
    QVERIFY(
        waitFor([&] { return testsupport::showsPicture(screenshot(), kClient, forms::Scale()); }));
    click(kButtonCentre);
    QVERIFY2(waitFor([&] { return title() == kResult; }), qPrintable("title: " + title()));
    run("wmctrl", {"-i", "-c", window_});
    QVERIFY2(program_->waitForFinished(kTimeoutMs), "the program does not end");
    QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program_->exitCode(), 0);
    QCOMPARE(program_->readAllStandardError(), QByteArray());
  }

  // The depth that counts is that of the screen the window opens on: a display whose second
  // screen has 8 bits per pixel shows the window on its first, and refuses it on its second;
  // its third, of 15 bits, the least, shows it.
  void theWindowsOwnScreenDecides_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("opens");
    QTest::newRow("first screen, 24 bits") << ".0" << true;
    QTest::newRow("second screen, 8 bits") << ".1" << false;
    QTest::newRow("third screen, 15 bits") << ".2" << true;
  }
  void theWindowsOwnScreenDecides() {
    QFETCH(QString, screen);
    QFETCH(bool, opens);
    QProcessEnvironment env = mixedDepthX_.environment();
    env.insert("DISPLAY", env.value("DISPLAY") + screen);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("FINE_COLOR_BINARY"), {});
    QVERIFY(p.waitForStarted(kTimeoutMs));
    if (!opens) {
      QVERIFY(p.waitForFinished(kTimeoutMs));
      QCOMPARE(p.exitCode(), 1);
      QCOMPARE(p.readAllStandardError(),
               QByteArray("fine-color: needs a display of 15 or more bits per pixel\n"));
      return;
    }
    QVERIFY2(!waitForWindow(env, p).isEmpty(), noWindow(p).constData());
    p.terminate();
    QVERIFY(p.waitForFinished(kTimeoutMs));
    QCOMPARE(p.readAllStandardError(), QByteArray());
  }

  // A start that stops inside the toolkit, here because it cannot make the threads it waits
  // for, is ended by the start watchdog, in one line that says where it stopped. Root is not
  // held to the limit on processes, so the program runs as nobody then; a user with other
  // processes cannot make even the watchdog's thread, which is said at once.
  void aStartThatStopsIsEndedByTheWatchdog() {
    QProcess p;
    p.setProcessEnvironment(x_.environment());
    startThroughShell(p, processLimit(2), {});
    QVERIFY(p.waitForFinished(45000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QByteArray error = p.readAllStandardError();
    QVERIFY2(error == "fine-color: the window did not show within 30 s; the start stopped while "
                      "building the window\n" ||
                 (geteuid() != 0 && error == kNoThread),
             error.constData());
  }

  // A scale within the range starts, and the whole window is scaled: at twice the size where
  // the screen has room, and otherwise at the largest factor at which the whole window, the
  // window manager's frame included, fits the screen.
  void aGoodScaleFactorStarts() {
    QProcessEnvironment env = x_.environment();
    env.insert("QT_SCALE_FACTOR", "2");
    QVERIFY(mapWatch_.windowsMappedSinceTheLastMark() >= 0);
    launch(env);
    if (QTest::currentTestFailed())
      return;
    // The watcher that the failed starts rely on sees this window.
    QVERIFY(mapWatch_.windowsMappedSinceTheLastMark() >= 1);
    const QSize screen = screenshot().size();
    QMargins frame;
    auto expectedWidth = [&] {
      const QStringList extents = run("xprop", {"-id", window_, "_NET_FRAME_EXTENTS"})
                                      .section('=', 1)
                                      .split(',', Qt::SkipEmptyParts);
      if (extents.size() != 4)
        return -1;
      frame =
          QMargins(extents[0].toInt(), extents[2].toInt(), extents[1].toInt(), extents[3].toInt());
      const double factor =
          std::max(1.0, std::min({2.0, double(screen.width() - frame.left() - frame.right()) / 422,
                                  double(screen.height() - frame.top() - frame.bottom()) / 504}));
      // At a fitted factor, the largest up to it at which the client area is whole logical
      // pixels of the toolkit, two device pixels each.
      forms::Scale scale = forms::Scale::ofRatio(factor);
      if (factor < 2.0) {
        const forms::FrameExtents extents{frame.left(), frame.top(), frame.right(), frame.bottom()};
        scale = forms::expressibleFactor(
            422, 504,
            forms::placeWindow({122, 46, 422, 504}, forms::Scale(2, 1), extents,
                               {0, 0, screen.width(), screen.height()})
                .scale,
            forms::Scale(2, 1));
      }
      const int width = int(forms::scaled(422, scale));
      return width % 2 == 0 ? width : -1;
    };
    QVERIFY2(waitFor([&] { return clientOnScreen().width() == expectedWidth(); }),
             qPrintable(QStringLiteral("%1 wide, %2 expected")
                            .arg(clientOnScreen().width())
                            .arg(expectedWidth())));
    QVERIFY(QRect(QPoint(0, 0), screen).contains(clientOnScreen().marginsAdded(frame)));
    QCOMPARE(title(), QStringLiteral("Form1"));
  }

  // At a fractional factor the client area is the scaling rule's to the device pixel under a
  // window manager that honours the window's size increments, as openbox does: where the whole
  // window fits at the factor, and where it is fitted to the screen.
  void aFractionalFactorKeepsTheClientAreaToThePixel_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("factor");
    QTest::newRow("1.5 on 1600 x 1200, where it fits") << "1600x1200x24"
                                                       << "1.5";
    QTest::newRow("1.5 on 1024 x 768, fitted") << "1024x768x24"
                                               << "1.5";
  }
  void aFractionalFactorKeepsTheClientAreaToThePixel() {
    QFETCH(QString, screen);
    QFETCH(QString, factor);
    testsupport::XSession x;
    const QString failure = x.start(screen);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QProcessEnvironment env = x.environment();
    env.insert("QT_SCALE_FACTOR", factor);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(qEnvironmentVariable("FINE_COLOR_BINARY"), {});
    QVERIFY(p.waitForStarted(kTimeoutMs));
    const QString window = waitForWindow(env, p);
    QVERIFY2(!window.isEmpty(), noWindow(p).constData());
    // The rule's size, worked out from the screen and the frame that the window manager
    // draws: the factor that fits, and below it the largest that whole logical pixels give.
    const forms::Scale ratio = forms::Scale::ofRatio(factor.toDouble());
    const QSize size = x.screenshot().size();
    auto expected = [&]() -> QSize {
      const QStringList extents = x.run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"})
                                      .section('=', 1)
                                      .split(',', Qt::SkipEmptyParts);
      if (extents.size() != 4)
        return {};
      const forms::FrameExtents frame{extents[0].trimmed().toInt(), extents[2].trimmed().toInt(),
                                      extents[1].trimmed().toInt(), extents[3].trimmed().toInt()};
      const forms::WindowPlacement fitted = forms::placeWindow({122, 46, 422, 504}, ratio, frame,
                                                               {0, 0, size.width(), size.height()});
      forms::Scale scale = fitted.scale;
      if (scale != ratio)
        scale = forms::expressibleFactor(422, 504, scale, ratio);
      return QSize(int(forms::scaled(422, scale)), int(forms::scaled(504, scale)));
    };
    const bool kept = waitFor([&] { return x.geometry(window).size() == expected(); });
    const QSize shown = x.geometry(window).size();
    const QSize wanted = expected();
    const QString hints = x.run("xprop", {"-id", window, "WM_NORMAL_HINTS"});
    p.kill();
    p.waitForFinished();
    x.stop();
    QVERIFY2(kept, qPrintable(QStringLiteral("the client area is %1 x %2, the rule's %3 x %4; %5")
                                  .arg(shown.width())
                                  .arg(shown.height())
                                  .arg(wanted.width())
                                  .arg(wanted.height())
                                  .arg(hints)));
    if (factor == "1.5" && screen == "1600x1200x24")
      QCOMPARE(shown, QSize(633, 756));
    // The window's own hints let the window manager give it any size.
    QVERIFY2(hints.contains("program specified resize increment: 1 by 1"), qPrintable(hints));
  }

  // What a screen reader reads of the window through AT-SPI, on a private session bus with
  // its own accessibility bus: the roles, names and descriptions of the window and its
  // controls, and one notification carrying the result for each of three clicks.
  void aScreenReaderReadsTheWindowAndHearsEveryResult() {
    QProcess bus;
    bus.setProcessEnvironment(x_.environment());
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY2(bus.waitForStarted(kTimeoutMs), "dbus-daemon does not start");
    QByteArray address;
    QVERIFY2(waitFor([&] {
               bus.waitForReadyRead(50);
               address += bus.readAllStandardOutput();
               return address.contains('\n');
             }),
             "the session bus gives no address");
    QProcessEnvironment env = x_.environment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address.trimmed()));
    auto stop = [](QProcess& p) {
      if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
      }
    };
    QProcess launcher, reader;
    launcher.setProcessEnvironment(env);
    launcher.start(FINE_COLOR_ATSPI_BUS_LAUNCHER, {"--launch-immediately"});
    QVERIFY2(launcher.waitForStarted(kTimeoutMs), "the accessibility bus does not start");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    launch(env);
    const auto cleanUp = qScopeGuard([&] {
      stopProgram();
      stop(reader);
      stop(launcher);
      stop(bus);
    });
    if (QTest::currentTestFailed())
      return;
    QVERIFY(
        waitFor([&] { return testsupport::showsPicture(screenshot(), kClient, forms::Scale()); }));

    reader.setProcessEnvironment(env);
    reader.start(FINE_COLOR_PYTHON, {FINE_COLOR_SCREEN_READER, "fine-color", "300"});
    QVERIFY2(reader.waitForStarted(kTimeoutMs), "the screen reader's script does not start");
    QByteArray heard;
    auto lines = [&](const QByteArray& kind) {
      heard += reader.readAllStandardOutput();
      QByteArrayList found;
      for (const QByteArray& line : heard.split('\n')) {
        if (line.startsWith(kind + ' '))
          found << line.mid(kind.size() + 1);
      }
      return found;
    };
    auto said = [&](const QByteArray& line) {
      heard += reader.readAllStandardOutput();
      return heard.split('\n').contains(line);
    };
    QVERIFY2(waitFor(
                 [&] {
                   reader.waitForReadyRead(50);
                   return said("ready") || reader.state() == QProcess::NotRunning;
                 },
                 30000) &&
                 said("ready"),
             heard.constData() + reader.readAllStandardError());

    // The window and its controls, as "<depth> <role>|<name>|<description>".
    const QByteArrayList objects = lines("object");
    const QByteArrayList expected = {
        "0 frame|Form1|Finds the red region of a picture; the title shows the bounds that were "
        "found",
        "1 image|Picture|The picture that is searched: a blue, a green and a red disc on a "
        "light-blue background",
        "1 push button|Fine color|Finds the red region of the picture and shows its bounds in the "
        "window title",
        "1 image|Result|The red samples of the picture as black dots, all other samples as white "
        "dots, and the box around the red samples in red",
        "1 notification||",
    };
    QCOMPARE(objects, expected);

    // Each click is heard once, with its result, the same each time; the title is set once.
    const QByteArray shown =
        QByteArray("object:state-changed:showing|notification|") + kResult + "|1";
    for (int clicks = 1; clicks <= 3; ++clicks) {
      click(kButtonCentre);
      QVERIFY2(waitFor([&] {
                 reader.waitForReadyRead(20);
                 return lines("event").count(shown) >= clicks;
               }),
               heard.constData());
    }
    QThread::msleep(500);
    reader.waitForReadyRead(50);
    QCOMPARE(lines("event").count(shown), 3);
    QCOMPARE(title(), QString(kResult));
  }

  // A resize from outside is capped at the screen's size, so the memory stays bounded, and
  // the window goes on working.
  void anOutsideResizeIsCappedAtTheScreen() {
    startProgram();
    const long before = testsupport::residentKiB(program_->processId());
    QVERIFY(before > 0);
    xdotool({"windowsize", window_, "65535", "65535"});
    const QSize screen = screenshot().size();
    QVERIFY2(waitFor([&] { return clientOnScreen().size() == screen; }),
             qPrintable(run("xwininfo", {"-id", window_})));
    QThread::msleep(500);  // Time to grow, if it still could.
    const long after = testsupport::residentKiB(program_->processId());
    QVERIFY2(after - before < 50 * 1024,
             qPrintable(QStringLiteral("RSS %1 kB before, %2 kB after").arg(before).arg(after)));
    click(kButtonCentre, clientOnScreen().topLeft());
    QVERIFY2(waitFor([&] { return title() == kResult; }), qPrintable("title: " + title()));
  }

  void closingThroughTheWindowManagerExitsCleanly() {
    startProgram();
    click(kButtonCentre);
    QVERIFY(waitFor([&] { return title() == kResult; }));
    run("wmctrl", {"-i", "-c", window_});
    QVERIFY2(program_->waitForFinished(kTimeoutMs), "the program does not end");
    QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program_->exitCode(), 0);
  }
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "e2e_test.moc"
