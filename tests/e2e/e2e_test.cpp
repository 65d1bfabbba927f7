// End to end, as a person would: the installed program in a real X server with a window
// manager, driven with clicks and keys through xdotool, and checked against screenshots.
//
// FINE_COLOR_BINARY names the program under test.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <memory>

#include "tests/support/expected.h"
#include "tests/support/form1_on_screen.h"
#include "tests/support/x_session.h"

namespace {

using testsupport::kButtonCentre;
using testsupport::kXTimeoutMs;
using testsupport::waitFor;

constexpr int kTimeoutMs = kXTimeoutMs;
const char* const kResult = testsupport::kResultTitle;

// The client area's place on the screen.
const QPoint kClient(122, 46);

}  // namespace

// The X session is shared by all tests, from initTestCase() to cleanupTestCase(), while tests that
// call startProgram() get a process of their own, which cleanup() ends. window_ holds the window's
// id as text, the form in which the command-line tools take it.
class EndToEndTest : public QObject {
  Q_OBJECT

 private:
  testsupport::XSession x_;
  std::unique_ptr<QProcess> program_;
  QString window_;

  QString run(const QString& command, const QStringList& arguments, int* exitCode = nullptr) {
    return x_.run(command, arguments, exitCode);
  }
  QString xdotool(const QStringList& arguments) { return x_.xdotool(arguments); }
  QString title() { return x_.title(window_); }
  bool viewable() { return x_.viewable(window_); }
  QImage screenshot() { return x_.screenshot(); }

  void startProgram() {
    program_ = std::make_unique<QProcess>();
    // The session's environment leads the program to the test's X server instead of the user's own
    // display.
    program_->setProcessEnvironment(x_.environment());
    program_->setProcessChannelMode(QProcess::ForwardedChannels);
    program_->start(qEnvironmentVariable("FINE_COLOR_BINARY"), {});
    QVERIFY2(program_->waitForStarted(kTimeoutMs), "the program does not start");
    // The process runs before its window is mapped, so the search is repeated until it finds one.
    // The process id keeps out windows of other programs, the anchored name keeps out other
    // titles, and section() takes the first id if several lines come back.
    QVERIFY(waitFor([&] {
      window_ = xdotool({"search", "--onlyvisible", "--pid", QString::number(program_->processId()),
                         "--name", "^Form1$"})
                    .section('\n', 0, 0);
      return !window_.isEmpty();
    }));
    // Wait for the first frame: Picture1 shows the picture.
    const bool shown = waitFor([&] { return testsupport::showsPicture(screenshot(), kClient, 1); });
    // Saved before the check below, because a failing QVERIFY2 returns at once.
    if (!shown)
      screenshot().save(QDir::temp().filePath("fine-color-e2e-failure.png"));
    QVERIFY2(shown, "Picture1 never shows the picture (screenshot: fine-color-e2e-failure.png)");
  }

  // Also handles a program that was not started or has already ended. Waiting after kill() ensures
  // that the process is gone before its QProcess is destroyed and the next test starts.
  void stopProgram() {
    if (program_ && program_->state() != QProcess::NotRunning) {
      program_->kill();
      program_->waitForFinished();
    }
    program_.reset();
  }

  // Turns a point of the client area into one of the screen: (10, 10) becomes (132, 56).
  void click(QPoint inClient) { x_.click(inClient + kClient); }

  void verifyResultOnScreen() {
    // The caption is the last thing a run sets, after the dots and lines, so waiting for it keeps
    // the screenshot from catching a run halfway.
    QVERIFY2(waitFor([&] { return title() == kResult; }), qPrintable("title: " + title()));
    QString why;
    QVERIFY2(testsupport::showsResult(screenshot(), kClient, 1, &why), qPrintable(why));
  }

 private slots:
  // start() reports failure as text, with an empty string for success. When a check fails here, Qt
  // Test runs none of the tests.
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariableIsEmpty("FINE_COLOR_BINARY"), "FINE_COLOR_BINARY is not set");
    const QString failure = x_.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }

  void cleanup() { stopProgram(); }

  void cleanupTestCase() { x_.stop(); }

  void opensAtItsPlaceWithItsTitle() {
    startProgram();
    QCOMPARE(title(), QStringLiteral("Form1"));
    const QString info = run("xwininfo", {"-id", window_});
    // The position must equal kClient, or every click and screenshot comparison would be shifted.
    // The two spaces after each colon are part of what xwininfo prints.
    QVERIFY2(info.contains("Absolute upper-left X:  122") &&
                 info.contains("Absolute upper-left Y:  46") && info.contains("Width: 422") &&
                 info.contains("Height: 504"),
             qPrintable(info));
    // Picture2 is blank: one colour throughout.
    QVERIFY(testsupport::showsBlank(screenshot(), kClient, 1));
  }

  void clickShowsTheResultAndSurvivesMinimising() {
    startProgram();
    click(kButtonCentre);
    verifyResultOnScreen();

    xdotool({"windowminimize", "--sync", window_});
    QVERIFY(waitFor([&] { return !viewable(); }));
    run("wmctrl", {"-i", "-a", window_});
    QVERIFY(waitFor([&] { return viewable(); }));
    // A viewable window need not have painted yet. The title still holds the result of the first
    // run, so the wait in verifyResultOnScreen() ends at once and cannot cover the repaint.
    QThread::msleep(200);
    verifyResultOnScreen();
  }

  // Running the detection again over the same picture must leave the same caption and marks as one
  // click does.
  void rapidClicksAllComplete() {
    startProgram();
    x_.click(kButtonCentre + kClient, 200);
    verifyResultOnScreen();
  }

  void tabThenSpaceRunsTheDetection() {
    startProgram();
    // The keys below go to whichever window has the input focus, so this one must be active first.
    // Tab then moves the focus from Picture1 to the button, and space presses it.
    xdotool({"windowactivate", "--sync", window_});
    xdotool({"key", "Tab"});
    xdotool({"key", "space"});
    verifyResultOnScreen();
  }

  // The arguments are byte strings because some rows hold bytes that are not valid text. The row
  // of 100000 characters goes with the limit of 200 bytes on the message, which rules out echoing
  // the argument whole.
  void badArgumentsGetOneLineAndNoWindow_data() {
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::newRow("unknown option") << QByteArrayList{"--frobnicate"};
    QTest::newRow("garbage") << QByteArrayList{"%s%n\x01\x7f"};
    QTest::newRow("very long") << QByteArrayList{QByteArray(100000, 'x')};
    QTest::newRow("not UTF-8") << QByteArrayList{"\xff\xfe\xc3("};
    QTest::newRow("after a good one") << QByteArrayList{"--version", "extra"};
  }
  // Uses a process of its own and not startProgram(), which would wait for a window. The exit code
  // 2 tells bad arguments from a missing display, which gives 1.
  void badArgumentsGetOneLineAndNoWindow() {
    QFETCH(QByteArrayList, arguments);
    QStringList args;
    for (const QByteArray& a : arguments)
      args << QString::fromLocal8Bit(a);
    QProcess p;
    p.setProcessEnvironment(x_.environment());
    p.start(qEnvironmentVariable("FINE_COLOR_BINARY"), args);
    QVERIFY(p.waitForFinished(kTimeoutMs));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    const QByteArray error = p.readAllStandardError();
    QCOMPARE(error.count('\n'), 1);
    QVERIFY2(error.startsWith("fine-color: ") && error.size() < 200, error.constData());
    QVERIFY(p.readAllStandardOutput().isEmpty());
  }

  // Covers both ways to have no display: DISPLAY is absent, or it names a display where no server
  // is expected to answer.
  void withoutADisplayItSaysSoAndExits() {
    for (const char* display : {"", ":987"}) {
      QProcessEnvironment env = x_.environment();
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
    // The run must be over before the close request, so that this test covers closing an idle
    // program.
    QVERIFY(waitFor([&] { return title() == kResult; }));
    // This asks the window to close and leaves the process to end by itself, which is why a normal
    // exit with code 0 can be demanded. cleanup() then finds nothing to kill.
    run("wmctrl", {"-i", "-c", window_});
    QVERIFY2(program_->waitForFinished(kTimeoutMs), "the program does not end");
    QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program_->exitCode(), 0);
  }
};

// The test process opens no window itself, so a QCoreApplication is enough and it needs no display
// of its own.
QTEST_GUILESS_MAIN(EndToEndTest)
#include "e2e_test.moc"
