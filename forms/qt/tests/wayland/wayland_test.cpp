// End to end on today's Linux desktops: the installed program in a real Wayland compositor
// (Weston, inside its own Xvfb), driven with clicks and keys through xdotool and checked
// against the compositor's screenshots and its scene graph.
//
//   fine-color-wayland-test wayland-only [QTest options]   no X server: native Wayland
//   fine-color-wayland-test mixed [QTest options]          Wayland with XWayland: X11
//
// FINE_COLOR_BINARY names the program under test.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>
#include <exception>
#include <memory>

#include "forms/qt/tests/support/expected.h"
#include "forms/qt/tests/wayland/weston_session.h"

using testsupport::Toplevel;
using testsupport::waitFor;
using testsupport::WestonSession;

// Calls a helper that verifies, and ends the test function at once if the helper failed.
#define CHECKED(call)               \
  do {                              \
    call;                           \
    if (QTest::currentTestFailed()) \
      return;                       \
  } while (false)

namespace {

const char* const kResult = "Minx=67 Maxx=124 Miny=121 Maxy=178";

// The controls' places in the client area, and the client area's size.
const QSize kClientSize(422, 504);
const QRect kPicture1Inner(8 + 2, 8 + 2, 320, 240);
const QRect kPicture2Inner(8 + 2, 256 + 2, 320, 237);
const QPoint kButtonCentre(336 + 40, 8 + 20);

// On Wayland the toolkit draws the title bar above the client area, with its minimise and
// close buttons at its right end.
const QPoint kMinimiseButton(362, -15);
const QPoint kCloseButton(407, -15);

QString describe(const QList<Toplevel>& windows) {
  QString text;
  for (const Toplevel& t : windows)
    text += QStringLiteral("'%1' (PID %2, %3) at (%4, %5); ")
                .arg(t.title)
                .arg(t.pid)
                .arg(t.xdgShell ? "Wayland" : "XWayland")
                .arg(t.rect.x())
                .arg(t.rect.y());
  return text.isEmpty() ? QStringLiteral("no windows") : text;
}

}  // namespace

// What both sessions share: the session, the program and the checks of its pixels.
class SessionTest : public QObject {
  Q_OBJECT

 public:
  explicit SessionTest(WestonSession::Kind kind) : kind_(kind) {}

 protected:
  WestonSession::Kind kind_;
  std::unique_ptr<WestonSession> session_;
  std::unique_ptr<QProcess> program_;
  QPoint client_;  // The client area's top-left corner on the screen.

  void startSession() {
    try {
      session_ = std::make_unique<WestonSession>(kind_);
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
    QVERIFY2(!qEnvironmentVariableIsEmpty("FINE_COLOR_BINARY"), "FINE_COLOR_BINARY is not set");
  }

  void launch(const QProcessEnvironment& env, const QStringList& arguments) {
    // The screenshots show the pointer; it must not cover the picture boxes.
    session_->parkPointer();
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(env);
    program_->setProcessChannelMode(QProcess::ForwardedChannels);
    program_->start(qEnvironmentVariable("FINE_COLOR_BINARY"), arguments);
    QVERIFY2(program_->waitForStarted(WestonSession::kTimeoutMs), "the program does not start");
  }

  void stopProgram() {
    if (program_ && program_->state() != QProcess::NotRunning) {
      program_->kill();
      program_->waitForFinished();
    }
    program_.reset();
  }

  // The program's own Wayland window, if the compositor shows one.
  std::optional<Toplevel> waylandWindow() {
    for (const Toplevel& t : session_->toplevels()) {
      if (t.xdgShell && t.pid == program_->processId())
        return t;
    }
    return std::nullopt;
  }

  // Waits for the program's Wayland window and for its first frame, and finds its client
  // area: Picture1's picture lies exactly inside the window, below the toolkit's title bar.
  void waitForWaylandWindow() {
    std::optional<Toplevel> window;
    QVERIFY2(waitFor([&] { return (window = waylandWindow()).has_value(); }),
             qPrintable("no Wayland window of the program: " + describe(session_->toplevels())));
    std::optional<QPoint> picture;
    const QRect search(window->rect.topLeft(), QSize(40, 60));
    const bool shown = waitFor([&] {
      picture = testsupport::find(session_->screenshot(), testsupport::sourceImage(),
                                  search.translated(kPicture1Inner.topLeft()));
      return picture.has_value();
    });
    if (!shown)
      session_->screenshot().save(QDir::temp().filePath("fine-color-wayland-failure.png"));
    QVERIFY2(shown, "Picture1 never shows the picture (fine-color-wayland-failure.png)");
    client_ = *picture - kPicture1Inner.topLeft();
    QVERIFY2(window->rect.contains(QRect(client_, kClientSize)), qPrintable(describe({*window})));
    qInfo("window %s at (%d, %d) to (%d, %d), client area at (%d, %d)", qPrintable(window->title),
          window->rect.left(), window->rect.top(), window->rect.right() + 1,
          window->rect.bottom() + 1, client_.x(), client_.y());
  }

  // Picture1 shows the picture; Picture2 is blank (one colour throughout) or shows the marks
  // of one run.
  void verifyPictures(bool marked) {
    const QImage screen = session_->screenshot();
    QVERIFY(testsupport::firstDifference(screen.copy(kPicture1Inner.translated(client_)),
                                         testsupport::sourceImage()) == std::nullopt);
    const QImage shown = screen.copy(kPicture2Inner.translated(client_));
    // The face colour is the platform's; the corner pixel is never drawn on.
    QImage expected = testsupport::expectedMarks(shown.size(), shown.pixelColor(0, 0));
    if (!marked)
      expected.fill(shown.pixelColor(0, 0));
    const auto at = testsupport::firstDifference(shown, expected);
    QVERIFY2(!at, qPrintable(QStringLiteral("Picture2 differs at (%1, %2)")
                                 .arg(at ? at->x() : 0)
                                 .arg(at ? at->y() : 0)));
  }
};

// A session that offers only Wayland: the program runs on it natively, and the compositor
// places the window.
class WaylandOnlyTest : public SessionTest {
  Q_OBJECT

 public:
  WaylandOnlyTest() : SessionTest(WestonSession::Kind::WaylandOnly) {}

 private:
  QString title() {
    const auto window = waylandWindow();
    return window ? window->title : QString();
  }
  void start() {
    CHECKED(launch(session_->programEnvironment(), {}));
    CHECKED(waitForWaylandWindow());
  }

 private slots:
  void initTestCase() { startSession(); }
  void cleanup() { stopProgram(); }
  void cleanupTestCase() { session_.reset(); }

  void opensWithItsTitle() {
    CHECKED(start());
    QCOMPARE(title(), QStringLiteral("Form1"));
    CHECKED(verifyPictures(false));
  }

  void clickShowsTheResultAndSurvivesMinimising() {
    CHECKED(start());
    session_->click(client_ + kButtonCentre);
    QVERIFY2(waitFor([&] { return title() == kResult; }), qPrintable(title()));
    CHECKED(verifyPictures(true));

    // The toolkit's minimise button hides the window; the shell's window switcher
    // (Super+Tab) brings it back.
    session_->click(client_ + kMinimiseButton);
    QVERIFY2(waitFor([&] { return !waylandWindow(); }), "the window is not minimised");
    session_->pressWithSuper("Tab");
    QVERIFY2(waitFor([&] { return waylandWindow().has_value(); }), "the window is not restored");
    QCOMPARE(title(), QString(kResult));
    const QImage screen = session_->screenshot();
    QVERIFY(testsupport::firstDifference(screen.copy(kPicture1Inner.translated(client_)),
                                         testsupport::sourceImage()) == std::nullopt);
  }

  void tabThenSpaceRunsTheDetection() {
    CHECKED(start());
    session_->key("Tab");
    session_->key("space");
    QVERIFY2(waitFor([&] { return title() == kResult; }), qPrintable(title()));
    CHECKED(verifyPictures(true));
  }

  void closingTheWindowExitsWithZero() {
    CHECKED(start());
    session_->click(client_ + kCloseButton);
    // The window goes at once; the process ends once the toolkit has let go of its
    // connection, whose threads it stops. On a busy machine that stop used to wait for ever
    // (forms/qt/wayland_end.h): the window was gone, and the process stayed.
    QVERIFY2(waitFor([&] { return !waylandWindow(); }),
             qPrintable("the window does not close: " + describe(session_->toplevels())));
    QVERIFY2(program_->waitForFinished(WestonSession::kTimeoutMs),
             "the window has closed, but the program does not end");
    QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program_->exitCode(), 0);
  }
};

// A Wayland session with XWayland: the program runs on X11, on XWayland's server, unless the
// user chooses Wayland.
class MixedSessionTest : public SessionTest {
  Q_OBJECT

 public:
  MixedSessionTest() : SessionTest(WestonSession::Kind::WithXWayland) {}

 private:
  QString window_;  // The program's window on XWayland's server.

  QString title() { return session_->runOnXWayland("xdotool", {"getwindowname", window_}); }
  QString compositorTitle() {
    for (const Toplevel& t : session_->toplevels()) {
      if (!t.xdgShell && t.title == title())
        return t.title;
    }
    return QString();
  }

  void startOnX11() {
    CHECKED(launch(session_->programEnvironment(), {}));
    QVERIFY2(waitFor([&] {
               window_ = session_
                             ->runOnXWayland("xdotool", {"search", "--onlyvisible", "--pid",
                                                         QString::number(program_->processId()),
                                                         "--name", "^Form1$"})
                             .section('\n', 0, 0);
               return !window_.isEmpty();
             }),
             "no window of the program on XWayland's server");
    // XWayland's root coordinates are the compositor's. The window has its place once the
    // window manager has framed it; by then its first frame is on the screen.
    static const QRegularExpression x("Absolute upper-left X:\\s+(-?\\d+)");
    static const QRegularExpression y("Absolute upper-left Y:\\s+(-?\\d+)");
    QString info;
    const bool shown = waitFor([&] {
      info = session_->runOnXWayland("xwininfo", {"-id", window_});
      client_ = QPoint(x.match(info).captured(1).toInt(), y.match(info).captured(1).toInt());
      return testsupport::firstDifference(
                 session_->screenshot().copy(kPicture1Inner.translated(client_)),
                 testsupport::sourceImage()) == std::nullopt;
    });
    QVERIFY2(shown, qPrintable("Picture1 never shows the picture at the client area:\n" + info));
  }

 private slots:
  void initTestCase() { startSession(); }
  void cleanup() { stopProgram(); }
  void cleanupTestCase() { session_.reset(); }

  void runsOnX11ThroughXWayland() {
    CHECKED(startOnX11());
    QVERIFY2(!waylandWindow(), "the program has a Wayland window too");
    QCOMPARE(title(), QStringLiteral("Form1"));
    QCOMPARE(compositorTitle(), QStringLiteral("Form1"));
    // The window asks for its fixed place; Weston's window manager may put it elsewhere.
    const QString hints = session_->runOnXWayland("xprop", {"-id", window_, "WM_NORMAL_HINTS"});
    QVERIFY2(hints.contains(QRegularExpression("(program|user) specified location: 122, 46")),
             qPrintable(hints));
    qInfo("XWayland window, client area at (%d, %d); %s", client_.x(), client_.y(),
          qPrintable(describe(session_->toplevels())));
    CHECKED(verifyPictures(false));
  }

  void clickGivesTheResult() {
    CHECKED(startOnX11());
    session_->click(client_ + kButtonCentre);
    QVERIFY2(waitFor([&] { return title() == kResult; }), qPrintable(title()));
    // The compositor has the whole title for its frame too.
    QVERIFY2(waitFor([&] { return compositorTitle() == kResult; }),
             qPrintable(describe(session_->toplevels())));
    CHECKED(verifyPictures(true));
  }

  void aPlatformChosenByTheUserWins_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("QT_QPA_PLATFORM") << "wayland" << QStringList{};
  }
  void aPlatformChosenByTheUserWins() {
    QFETCH(QString, variable);
    QFETCH(QStringList, arguments);
    QProcessEnvironment env = session_->programEnvironment();
    if (!variable.isEmpty())
      env.insert("QT_QPA_PLATFORM", variable);
    CHECKED(launch(env, arguments));
    CHECKED(waitForWaylandWindow());
    QCOMPARE(waylandWindow()->title, QStringLiteral("Form1"));
    QVERIFY(
        session_
            ->runOnXWayland("xdotool", {"search", "--pid", QString::number(program_->processId())})
            .isEmpty());
  }
};

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QString session = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  QStringList arguments = application.arguments();
  if (arguments.size() > 1)
    arguments.removeAt(1);
  if (session == QStringLiteral("wayland-only")) {
    WaylandOnlyTest test;
    return QTest::qExec(&test, arguments);
  }
  if (session == QStringLiteral("mixed")) {
    MixedSessionTest test;
    return QTest::qExec(&test, arguments);
  }
  std::fprintf(stderr, "usage: fine-color-wayland-test wayland-only|mixed [QTest options]\n");
  return 2;
}

#include "wayland_test.moc"
