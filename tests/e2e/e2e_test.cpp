// End to end, as a person would: the installed program in a real X server with a window
// manager, driven with clicks and keys through xdotool, and checked against screenshots.
//
// FINE_COLOR_BINARY names the program under test.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>

#include "tests/support/expected.h"

namespace {

constexpr int kTimeoutMs = 20000;
const char* const kResult = "Minx=67 Maxx=124 Miny=121 Maxy=178";

// The client area's place on the screen, and the controls' places within it.
const QPoint kClient(122, 46);
const QRect kPicture1Inner(8 + 2, 8 + 2, 320, 240);
const QRect kPicture2Inner(8 + 2, 256 + 2, 320, 237);
const QPoint kButtonCentre(336 + 40, 8 + 20);

// Pixel for pixel; a screenshot carries a colour space that the expected images do not.
bool same(const QImage& a, const QImage& b) {
  return !testsupport::firstDifference(a, b);
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    if (condition())
      return true;
    QThread::msleep(25);
  }
  return condition();
}

// The resident memory of a process, in kilobytes; -1 if it cannot be read.
long residentKilobytes(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return -1;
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
  QTemporaryDir home_;
  QProcessEnvironment env_, eightBitEnv_;
  std::unique_ptr<QProcess> server_, eightBitServer_, windowManager_, program_;
  MapWatch mapWatch_, eightBitMapWatch_;
  QString window_;

  // Starts an X server on a free display and returns the display's name, or nothing.
  QString startServer(std::unique_ptr<QProcess>& server, const QString& screen) {
    server = std::make_unique<QProcess>();
    server->start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
    if (!server->waitForStarted(kTimeoutMs))
      return {};
    const bool numbered = waitFor([&] {
      server->waitForReadyRead(100);
      return server->canReadLine();
    });
    return numbered ? ":" + QString::fromUtf8(server->readLine()).trimmed() : QString();
  }

  // Runs a helper command on the test display and returns its standard output.
  QString run(const QString& command, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start(command, arguments);
    if (!p.waitForFinished(kTimeoutMs)) {
      p.kill();
      p.waitForFinished();
    }
    if (exitCode != nullptr)
      *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  QString xdotool(const QStringList& arguments) { return run("xdotool", arguments); }

  QString title() { return xdotool({"getwindowname", window_}); }
  bool viewable() {
    return run("xwininfo", {"-id", window_}).contains(QStringLiteral("IsViewable"));
  }

  QImage screenshot() {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start("import", {"-window", "root", "png:-"});
    p.waitForFinished(kTimeoutMs);
    return QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
  }
  QImage area(const QImage& screen, const QRect& inClient) {
    return screen.copy(inClient.translated(kClient));
  }

  // Starts the program and waits for its window.
  void launch(const QProcessEnvironment& env) {
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(env);
    program_->setProcessChannelMode(QProcess::ForwardedChannels);
    program_->start(qEnvironmentVariable("FINE_COLOR_BINARY"), {});
    QVERIFY2(program_->waitForStarted(kTimeoutMs), "the program does not start");
    QVERIFY(waitFor([&] {
      window_ = xdotool({"search", "--onlyvisible", "--pid", QString::number(program_->processId()),
                         "--name", "^Form1$"})
                    .section('\n', 0, 0);
      return !window_.isEmpty();
    }));
  }

  void startProgram() {
    launch(env_);
    if (QTest::currentTestFailed())
      return;
    // Wait for the first frame: Picture1 shows the picture.
    const bool shown = waitFor(
        [&] { return same(area(screenshot(), kPicture1Inner), testsupport::sourceImage()); });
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

  // Moves the pointer to a point of the screen and then does what follows. The pointer leaves
  // the point first: a synchronous move to where the pointer already is waits for a motion
  // that never comes, for about 15 seconds.
  void pointAt(QPoint p, const QStringList& then) {
    xdotool(QStringList{"mousemove", QString::number(p.x() + 1), QString::number(p.y() + 1),
                        "mousemove", "--sync", QString::number(p.x()), QString::number(p.y())} +
            then);
  }
  void click(QPoint inClient, QPoint client = kClient) {
    pointAt(inClient + client, {"click", "1"});
  }

  // The window's client area on the screen, as the window system has it now.
  QRect clientOnScreen() {
    const QString info = run("xwininfo", {"-id", window_});
    auto field = [&](const QString& name) {
      const qsizetype at = info.indexOf(name);
      return at < 0 ? -1 : info.mid(at + name.size()).section('\n', 0, 0).trimmed().toInt();
    };
    return {field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"),
            field("Height:")};
  }

  void verifyResultOnScreen() {
    QVERIFY2(waitFor([&] { return title() == kResult; }), qPrintable("title: " + title()));
    const QImage screen = screenshot();
    QVERIFY(same(area(screen, kPicture1Inner), testsupport::sourceImage()));
    const QImage shown = area(screen, kPicture2Inner);
    // The face colour is the platform's; the corner pixel is never drawn on.
    const QImage expected = testsupport::expectedMarks(shown.size(), shown.pixelColor(0, 0));
    const auto at = testsupport::firstDifference(shown, expected);
    QVERIFY2(!at, qPrintable(QStringLiteral("Picture2 differs at (%1, %2)")
                                 .arg(at ? at->x() : 0)
                                 .arg(at ? at->y() : 0)));
  }

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariableIsEmpty("FINE_COLOR_BINARY"), "FINE_COLOR_BINARY is not set");
    QVERIFY(home_.isValid());
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("HOME", home_.path());
    env_.insert("XDG_RUNTIME_DIR", home_.path());
    env_.insert("XDG_CONFIG_HOME", home_.path() + "/config");
    for (const char* name :
         {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
          "QT_FONT_DPI", "QT_FATAL_WARNINGS", "QT_FATAL_CRITICALS", "QT_STYLE_OVERRIDE"})
      env_.remove(name);

    // Each server picks a free display and writes its number to standard output. The second
    // one has 8 bits per pixel, too few for the program.
    const QString display = startServer(server_, "1024x768x24");
    QVERIFY2(!display.isEmpty(), "Xvfb does not start");
    env_.insert("DISPLAY", display);
    const QString eightBitDisplay = startServer(eightBitServer_, "1024x768x8");
    QVERIFY2(!eightBitDisplay.isEmpty(), "Xvfb does not start with 8 bits per pixel");
    eightBitEnv_ = env_;
    eightBitEnv_.insert("DISPLAY", eightBitDisplay);
    QVERIFY2(mapWatch_.start(env_) && eightBitMapWatch_.start(eightBitEnv_),
             "xev does not watch the displays");

    windowManager_ = std::make_unique<QProcess>();
    windowManager_->setProcessEnvironment(env_);
    windowManager_->start("openbox", {"--sm-disable"});
    QVERIFY2(windowManager_->waitForStarted(kTimeoutMs), "openbox does not start");
    QVERIFY2(waitFor([&] {
               return run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
             }),
             "the window manager never comes up");
  }

  void cleanup() { stopProgram(); }

  void cleanupTestCase() {
    mapWatch_.stop();
    eightBitMapWatch_.stop();
    for (auto* p : {windowManager_.get(), server_.get(), eightBitServer_.get()}) {
      if (p != nullptr && p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(5000))
          p->kill();
      }
    }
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
    const QImage blank = area(screenshot(), kPicture2Inner);
    QImage uniform(blank.size(), QImage::Format_RGB32);
    uniform.fill(blank.pixelColor(0, 0));
    QVERIFY(same(blank, uniform));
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
    pointAt(kButtonCentre + kClient, {"click", "--repeat", "200", "--delay", "5", "1"});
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
  // window. A line that ends in a line end is the whole of standard error; any other is how it
  // starts.
  void startFailuresGetOneLineAndNoWindow_data() {
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QStringList>("environment");  // "NAME=value" sets, "NAME" removes.
    QTest::addColumn<bool>("eightBits");           // On the server with 8 bits per pixel.
    QTest::addColumn<bool>("fullDisk");            // Standard output goes to /dev/full.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("line");
    const QByteArray help = " (try 'fine-color --help')\n";
    auto row = [](const char* name, QByteArrayList arguments, QStringList environment, int exitCode,
                  const QByteArray& line, bool eightBits = false, bool fullDisk = false) {
      QTest::newRow(name) << arguments << environment << eightBits << fullDisk << exitCode << line;
    };

    // The command line: only --help and --version.
    row("unknown option", {"--frobnicate"}, {}, 2,
        "fine-color: unknown option 'frobnicate'" + help);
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
        "fine-color: unknown option 'qwindowtitle'" + help);
    row("style and direction", {"-style", "windows", "-reverse"}, {}, 2,
        "fine-color: unknown option 'style'" + help);
    row("visual", {"-visual", "0"}, {}, 2, "fine-color: unknown option 'visual'" + help);
    row("style sheet of zeros", {"-stylesheet", "/dev/zero"}, {}, 2,
        "fine-color: unknown option 'stylesheet'" + help);
    row("style sheet of noise", {"-stylesheet", "/dev/urandom"}, {}, 2,
        "fine-color: unknown option 'stylesheet'" + help);
    row("platform joined", {"-platform=offscreen"}, {}, 2,
        "fine-color: unknown option 'platform'" + help);
    row("platform", {"-platform", "nonsense"}, {}, 2,
        "fine-color: unknown option 'platform'" + help);
    row("display", {"-display", "garbage"}, {}, 2, "fine-color: unknown option 'display'" + help);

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
    row("unknown platform", {}, {"QT_QPA_PLATFORM=nonsense"}, 2,
        "fine-color: QT_QPA_PLATFORM names the platform plugin 'nonsense', which is not "
        "available (available: ");
    row("unknown platform in a list", {}, {"QT_QPA_PLATFORM=xcb;nonsense:x=1"}, 2,
        "fine-color: QT_QPA_PLATFORM names the platform plugin 'nonsense', which is not "
        "available (available: ");
    row("no platform in a list", {}, {"QT_QPA_PLATFORM=;:"}, 2,
        "fine-color: QT_QPA_PLATFORM is ';:', which names no platform plugin (available: ");
    // A plugin that is there but cannot start says why; without a graphics device, that is.
    if (!QFile::exists("/dev/dri")) {
      row("platform without its device", {}, {"QT_QPA_PLATFORM=eglfs"}, 1,
          "fine-color: Could not find DRM device!\n");
    }

    // The display.
    row("no DISPLAY", {}, {"DISPLAY"}, 1,
        "fine-color: cannot open a display (DISPLAY is not set)\n");
    row("DISPLAY of no server", {}, {"DISPLAY=:987"}, 1,
        "fine-color: cannot open a display (DISPLAY is ':987')\n");
    row("DISPLAY unprintable", {}, {"DISPLAY=bad\n\x1b[2J" + QString(5000, 'x')}, 1,
        "fine-color: cannot open a display (DISPLAY is 'bad?\?[2J" + QByteArray(52, 'x') +
            "\u2026')\n");
    row("8 bits per pixel", {}, {}, 1, "fine-color: needs a display of 15 or more bits per pixel\n",
        true);

    // The toolkit's first fatal message, even a warning made fatal.
    row("fatal warning", {}, {"QT_FATAL_WARNINGS=1", "QT_STYLE_OVERRIDE=bogus"}, 1,
        "fine-color: QApplication: invalid style override 'bogus' passed, ignoring it.");
  }
  void startFailuresGetOneLineAndNoWindow() {
    QFETCH(QByteArrayList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, eightBits);
    QFETCH(bool, fullDisk);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, line);
    QProcessEnvironment env = eightBits ? eightBitEnv_ : env_;
    for (const QString& e : environment) {
      const qsizetype equals = e.indexOf('=');
      if (equals < 0) {
        env.remove(e);
      } else {
        env.insert(e.left(equals), e.mid(equals + 1));
      }
    }
    QStringList args;
    for (const QByteArray& a : arguments)
      args << QString::fromLocal8Bit(a);
    MapWatch& watch = eightBits ? eightBitMapWatch_ : mapWatch_;
    QVERIFY(watch.windowsMappedSinceTheLastMark() >= 0);

    QProcess p;
    p.setProcessEnvironment(env);
    if (fullDisk)
      p.setStandardOutputFile("/dev/full");
    p.start(qEnvironmentVariable("FINE_COLOR_BINARY"), args);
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

  // A scale within the range starts, and the whole window is scaled.
  void aGoodScaleFactorStarts() {
    QProcessEnvironment env = env_;
    env.insert("QT_SCALE_FACTOR", "2");
    QVERIFY(mapWatch_.windowsMappedSinceTheLastMark() >= 0);
    launch(env);
    if (QTest::currentTestFailed())
      return;
    // The watcher that the failed starts rely on sees this window.
    QVERIFY(mapWatch_.windowsMappedSinceTheLastMark() >= 1);
    QCOMPARE(clientOnScreen().width(), 2 * 422);
    QCOMPARE(title(), QStringLiteral("Form1"));
  }

  // A resize from outside is capped at the screen's size, so the memory stays bounded, and
  // the window goes on working.
  void anOutsideResizeIsCappedAtTheScreen() {
    startProgram();
    const long before = residentKilobytes(program_->processId());
    QVERIFY(before > 0);
    xdotool({"windowsize", window_, "65535", "65535"});
    QVERIFY2(waitFor([&] { return clientOnScreen().size() == QSize(1024, 768); }),
             qPrintable(run("xwininfo", {"-id", window_})));
    QThread::msleep(500);  // Time to grow, if it still could.
    const long after = residentKilobytes(program_->processId());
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
