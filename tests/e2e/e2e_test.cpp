// End to end, as a person would: the installed program in a real X server with a window
// manager, driven with clicks and keys through xdotool, and checked against screenshots.
//
// FINE_COLOR_BINARY names the program under test.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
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

}  // namespace

class EndToEndTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  QProcessEnvironment env_;
  std::unique_ptr<QProcess> server_, windowManager_, program_;
  QString window_;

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

  void startProgram() {
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(env_);
    program_->setProcessChannelMode(QProcess::ForwardedChannels);
    program_->start(qEnvironmentVariable("FINE_COLOR_BINARY"), {});
    QVERIFY2(program_->waitForStarted(kTimeoutMs), "the program does not start");
    QVERIFY(waitFor([&] {
      window_ = xdotool({"search", "--onlyvisible", "--pid", QString::number(program_->processId()),
                         "--name", "^Form1$"})
                    .section('\n', 0, 0);
      return !window_.isEmpty();
    }));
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

  void click(QPoint inClient) {
    const QPoint p = inClient + kClient;
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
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
    env_.remove("QT_QPA_PLATFORM");
    env_.remove("WAYLAND_DISPLAY");

    // The server picks a free display and writes its number to standard output.
    server_ = std::make_unique<QProcess>();
    server_->start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    QVERIFY2(server_->waitForStarted(kTimeoutMs), "Xvfb does not start");
    QVERIFY(waitFor([&] {
      server_->waitForReadyRead(100);
      return server_->canReadLine();
    }));
    const QString display = ":" + QString::fromUtf8(server_->readLine()).trimmed();
    env_.insert("DISPLAY", display);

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
    for (auto* p : {windowManager_.get(), server_.get()}) {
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
    const QPoint p = kButtonCentre + kClient;
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click",
             "--repeat", "200", "--delay", "5", "1"});
    verifyResultOnScreen();
  }

  void tabThenSpaceRunsTheDetection() {
    startProgram();
    xdotool({"windowactivate", "--sync", window_});
    xdotool({"key", "Tab"});
    xdotool({"key", "space"});
    verifyResultOnScreen();
  }

  void badArgumentsGetOneLineAndNoWindow_data() {
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::newRow("unknown option") << QByteArrayList{"--frobnicate"};
    QTest::newRow("garbage") << QByteArrayList{"%s%n\x01\x7f"};
    QTest::newRow("very long") << QByteArrayList{QByteArray(100000, 'x')};
    QTest::newRow("not UTF-8") << QByteArrayList{"\xff\xfe\xc3("};
    QTest::newRow("after a good one") << QByteArrayList{"--version", "extra"};
  }
  void badArgumentsGetOneLineAndNoWindow() {
    QFETCH(QByteArrayList, arguments);
    QStringList args;
    for (const QByteArray& a : arguments)
      args << QString::fromLocal8Bit(a);
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start(qEnvironmentVariable("FINE_COLOR_BINARY"), args);
    QVERIFY(p.waitForFinished(kTimeoutMs));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    const QByteArray error = p.readAllStandardError();
    QCOMPARE(error.count('\n'), 1);
    QVERIFY2(error.startsWith("fine-color: ") && error.size() < 200, error.constData());
    QVERIFY(p.readAllStandardOutput().isEmpty());
  }

  void withoutADisplayItSaysSoAndExits() {
    for (const char* display : {"", ":987"}) {
      QProcessEnvironment env = env_;
      if (*display == '\0') {
        env.remove("DISPLAY");
      } else {
        env.insert("DISPLAY", display);
      }
      QProcess p;
      p.setProcessEnvironment(env);
      p.start(qEnvironmentVariable("FINE_COLOR_BINARY"), {});
      QVERIFY(p.waitForFinished(kTimeoutMs));
      QCOMPARE(p.exitStatus(), QProcess::NormalExit);  // No abort, no core dump.
      QCOMPARE(p.exitCode(), 1);
      const QByteArray error = p.readAllStandardError();
      QCOMPARE(error.count('\n'), 1);
      QVERIFY2(error.startsWith("fine-color: cannot open a display"), error.constData());
    }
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
