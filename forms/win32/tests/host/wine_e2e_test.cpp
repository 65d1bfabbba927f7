// End to end, as a person would, for the Windows program: fine-color.exe under Wine on an X
// display with a window manager, driven with clicks and keys through xdotool, and checked
// against screenshots with the same expectations as the Linux program.
//
// FINE_COLOR_BINARY names the program file. The Wine session is the caller's: WINEPREFIX names
// its prefix, whose server runs on the X display that DISPLAY names, with a window manager.
// A Wine session belongs to the display it started on, so the test uses that display rather
// than a server of its own.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <memory>

#include "forms/qt/tests/support/form1_on_screen.h"
#include "forms/qt/tests/support/x_session.h"

namespace {

using testsupport::kButtonCentre;
using testsupport::kXTimeoutMs;
using testsupport::waitFor;

const QString kResult = QString::fromUtf8(testsupport::kResultTitle);

using forms::Scale;

// Where the client area lies on the screen at a scale of 1.
const QPoint kClient(122, 46);
const QSize kClientSize(422, 504);

QSize scaledSize(QSize size, Scale scale) {
  return QSize(int(forms::scaled(size.width(), scale)), int(forms::scaled(size.height(), scale)));
}

// Where Wine reads the screen's DPI for the programs it starts.
const QString kDesktopKey = QStringLiteral("HKCU\\Control Panel\\Desktop");

}  // namespace

class WineEndToEndTest : public QObject {
  Q_OBJECT

 private:
  testsupport::XSession x_;
  std::unique_ptr<QProcess> program_;
  QString window_;
  Scale display_;  // The display's true scale, as the DPI sets it.
  Scale scale_;    // The factor of the window's layout, as its size shows it.

  QString xdotool(const QStringList& arguments) { return x_.xdotool(arguments); }
  QString title() { return x_.title(window_); }
  QImage screenshot() { return x_.screenshot(); }
  QPoint client() { return x_.geometry(window_).topLeft(); }

  // Runs a program under Wine to its end, with the arguments, as a person would in a terminal.
  int wine(const QStringList& arguments, QByteArray* output = nullptr,
           QByteArray* error = nullptr) {
    QProcess p;
    p.setProcessEnvironment(x_.environment());
    p.start("wine", arguments);
    if (!p.waitForFinished(kXTimeoutMs)) {
      p.kill();
      p.waitForFinished();
      return -1;
    }
    if (output != nullptr)
      *output = p.readAllStandardOutput();
    if (error != nullptr)
      *error = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  // Sets the DPI at which Wine starts programs from now on.
  void setDpi(int dpi) {
    const int status = dpi == 96 ? wine({"reg", "delete", kDesktopKey, "/v", "LogPixels", "/f"})
                                 : wine({"reg", "add", kDesktopKey, "/v", "LogPixels", "/t",
                                         "REG_DWORD", "/d", QString::number(dpi), "/f"});
    QVERIFY2(status == 0 || dpi == 96, "the DPI cannot be set in the registry");
    display_ = Scale::ofDpi(dpi);
  }

  // The factor of the window's layout, from the size of its client area: the display's scale
  // where the window is that size at it, and otherwise the factor to which one of its sides
  // was fitted. The other side must then be that factor's too.
  Scale factorOf(QSize client) const {
    if (client == scaledSize(kClientSize, display_))
      return display_;
    const Scale byHeight(client.height(), kClientSize.height());
    if (scaledSize(kClientSize, byHeight) == client)
      return byHeight;
    return Scale(client.width(), kClientSize.width());
  }

  void startProgram() {
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(x_.environment());
    program_->setProcessChannelMode(QProcess::ForwardedChannels);
    program_->start("wine", {qEnvironmentVariable("FINE_COLOR_BINARY")});
    QVERIFY2(program_->waitForStarted(kXTimeoutMs), "Wine does not start");
    QVERIFY2(waitFor([&] {
               window_ = x_.findWindow("^Form1$");
               return !window_.isEmpty();
             }),
             "the window never shows");
    scale_ = factorOf(x_.geometry(window_).size());
    // Wait for the first frame: Picture1 shows the picture.
    const bool shown =
        waitFor([&] { return testsupport::showsPicture(screenshot(), client(), scale_); });
    if (!shown)
      screenshot().save(QDir::temp().filePath("fine-color-wine-e2e-failure.png"));
    QVERIFY2(shown,
             "Picture1 never shows the picture (screenshot: fine-color-wine-e2e-failure.png)");
  }

  void stopProgram() {
    if (program_ && program_->state() != QProcess::NotRunning) {
      program_->kill();
      program_->waitForFinished();
    }
    program_.reset();
    // The next test starts with no window of this one left on the screen.
    waitFor([&] { return x_.findWindow("^(Form1|Minx=.*)$").isEmpty(); });
  }

  void click(QPoint inClient) {
    x_.click(client() + QPoint(int(forms::scaled(inClient.x(), scale_)),
                               int(forms::scaled(inClient.y(), scale_))));
  }

  void verifyResultOnScreen() {
    QVERIFY2(waitFor([&] { return title() == kResult; }), qPrintable("title: " + title()));
    QString why;
    QVERIFY2(
        waitFor([&] { return testsupport::showsResult(screenshot(), client(), scale_, &why); }),
        qPrintable(why));
  }

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariableIsEmpty("FINE_COLOR_BINARY"), "FINE_COLOR_BINARY is not set");
    QVERIFY2(!qEnvironmentVariableIsEmpty("WINEPREFIX"), "WINEPREFIX names no Wine session");
    const QString failure = x_.attach();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }

  void cleanup() {
    stopProgram();
    if (!display_.isOne())
      setDpi(96);
  }

  void opensAtItsPlaceWithItsTitle() {
    startProgram();
    QCOMPARE(title(), QStringLiteral("Form1"));
    // The X window is the client area: the window manager draws the frame around it.
    QCOMPARE(x_.geometry(window_), QRect(kClient, kClientSize));
    QVERIFY(testsupport::showsBlank(screenshot(), client(), Scale()));
  }

  void clickShowsTheResultAndSurvivesMinimising() {
    startProgram();
    click(kButtonCentre);
    verifyResultOnScreen();

    xdotool({"windowminimize", "--sync", window_});
    QVERIFY(waitFor([&] { return !x_.viewable(window_); }));
    x_.run("wmctrl", {"-i", "-a", window_});
    QVERIFY(waitFor([&] { return x_.viewable(window_); }));
    QThread::msleep(200);
    verifyResultOnScreen();
  }

  void tabThenSpaceRunsTheDetection() {
    startProgram();
    xdotool({"windowactivate", "--sync", window_});
    // Return and Escape do nothing on Picture1, nor on the button after Tab.
    xdotool({"key", "Return", "Escape", "Tab", "Return", "Escape"});
    QThread::msleep(300);
    QCOMPARE(title(), QStringLiteral("Form1"));
    xdotool({"key", "space"});
    verifyResultOnScreen();
  }

  void closingThroughTheWindowManagerExitsCleanly() {
    startProgram();
    click(kButtonCentre);
    QVERIFY(waitFor([&] { return title() == kResult; }));
    x_.run("wmctrl", {"-i", "-c", window_});
    QVERIFY2(program_->waitForFinished(kXTimeoutMs), "the program does not end");
    QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program_->exitCode(), 0);
  }

  void scalesToTheFactorThatFits_data() {
    QTest::addColumn<int>("dpi");
    for (int dpi : {96, 120, 144, 168, 192, 288})
      QTest::addRow("%d DPI", dpi) << dpi;
  }
  void scalesToTheFactorThatFits() {
    QFETCH(int, dpi);
    setDpi(dpi);
    startProgram();
    QCOMPARE(title(), QStringLiteral("Form1"));
    // The client area at the display's scale, or fitted to the screen at a smaller factor; its
    // top left where the description puts it, scaled, unless the window had to move.
    const QRect client = x_.geometry(window_);
    std::printf("at %d DPI: client area %dx%d at (%d,%d), factor %.4f\n", dpi, client.width(),
                client.height(), client.x(), client.y(), scale_.value());
    QVERIFY(scale_ <= display_);
    QCOMPARE(client.size(), scaledSize(kClientSize, scale_));
    // The whole window, the window manager's frame included, lies inside the screen.
    const QStringList extents = x_.run("xprop", {"-id", window_, "_NET_FRAME_EXTENTS"})
                                    .section('=', 1)
                                    .split(',', Qt::SkipEmptyParts);
    QCOMPARE(extents.size(), 4);
    const QMargins frame(extents[0].toInt(), extents[2].toInt(), extents[1].toInt(),
                         extents[3].toInt());
    const QRect screen(QPoint(0, 0), screenshot().size());
    QVERIFY2(screen.contains(client.marginsAdded(frame)), "the window reaches outside the screen");
    if (scale_ == display_ && screen.contains(QRect(QPoint(int(forms::scaled(122, scale_)),
                                                           int(forms::scaled(46, scale_))),
                                                    client.size())
                                                  .marginsAdded(frame))) {
      QCOMPARE(client.topLeft(),
               QPoint(int(forms::scaled(122, scale_)), int(forms::scaled(46, scale_))));
    }
    click(kButtonCentre);
    // The same title, and every device pixel of both pictures the colour of its one pixel.
    verifyResultOnScreen();
  }

  void commandLineIsAnsweredInTheTerminal_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // The start of standard output.
    QTest::addColumn<QString>("error");   // The start of standard error, one line.
    QTest::newRow("version") << QStringList{"--version"} << 0 << "fine-color 1.00\n"
                             << "";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: fine-color [--help] [--version]"
                          << "";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                    << "fine-color: unknown option '--frobnicate'";
    // The argument travels as UTF-16 and comes back as the same UTF-8.
    QTest::newRow("not ASCII") << QStringList{QStringLiteral("\u00e4\u20ac\U0001F600")} << 2 << ""
                               << QStringLiteral(
                                      "fine-color: takes no arguments, but was given "
                                      "'\u00e4\u20ac\U0001F600'");
  }
  void commandLineIsAnsweredInTheTerminal() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QByteArray out, err;
    QCOMPARE(wine(QStringList{qEnvironmentVariable("FINE_COLOR_BINARY")} + arguments, &out, &err),
             exitCode);
    // The lines end as they do on Windows, in a carriage return and a line feed.
    QVERIFY(!out.replace("\r\n", "\n").contains('\r'));
    QVERIFY(!err.replace("\r\n", "\n").contains('\r'));
    QVERIFY2(out.startsWith(output.toUtf8()), out.constData());
    QVERIFY2(err.startsWith(error.toUtf8()), err.constData());
    QCOMPARE(err.count('\n'), error.isEmpty() ? 0 : 1);
    QVERIFY(output.isEmpty() == out.isEmpty());
    // No window opens for it.
    QVERIFY(x_.findWindow("^Form1$").isEmpty());
  }

  // A usage error whose standard error leads nowhere that takes it, with standard output in a
  // file, is shown in a message box, and the exit code is still that of a usage error. Wine
  // gives a program started with a closed descriptor one of its own files in its place, which
  // cannot be written.
  void aUsageErrorWithNowhereToGoIsShownInABox() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString output = folder.filePath("output.txt");
    QProcess p;
    p.setProcessEnvironment(x_.environment());
    p.start("bash", {"-c", "exec wine \"$0\" --bogus >\"$1\" 2>&-",
                     qEnvironmentVariable("FINE_COLOR_BINARY"), output});
    QVERIFY2(p.waitForStarted(kXTimeoutMs), "Wine does not start");
    QString box;
    QVERIFY2(waitFor([&] {
               box = x_.findWindow("^fine-color$");
               return !box.isEmpty();
             }),
             "no message box");
    xdotool({"windowactivate", "--sync", box});
    xdotool({"key", "Return"});
    QVERIFY2(p.waitForFinished(kXTimeoutMs), "the program does not end");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    QFile written(output);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray());
    QVERIFY(x_.findWindow("^Form1$").isEmpty());
  }
};

QTEST_GUILESS_MAIN(WineEndToEndTest)
#include "wine_e2e_test.moc"
