// Widget tests of the real window on the offscreen platform.

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QImageReader>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <memory>

#include "app/form1.h"
#include "assets/icon.h"
#include "forms/errors.h"
#include "forms/qt/window.h"
#include "tests/support/expected.h"

using forms::Operation;
using forms::qt::FormWindow;
using forms::qt::PictureBoxWidget;

namespace {

// The dots lie at 1, 4, 7 and so on, so each of these bounds is one more than a multiple of 3, as
// 67 = 1 + 3 * 22.
const char* const kResult = "Minx=67 Maxx=124 Miny=121 Maxy=178";

// Logical pixels whose device pixels were not all alike: a sign of smoothed scaling.
int blurredPixels = 0;

// The inner area of a box as it is drawn, one value per logical pixel. At a device pixel
// ratio above 1 every logical pixel must cover a uniform block of device pixels.
QImage inner(PictureBoxWidget& box) {
  // Grabbing contentsRect() leaves the frame out, so (0, 0) of the image is the first pixel that
  // the form can draw on. The common format lets images be compared directly.
  const QImage drawn = box.grab(box.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
  const int ratio = qRound(drawn.devicePixelRatio());
  if (ratio == 1)
    return drawn;
  QImage logical(box.contentsRect().size(), QImage::Format_RGB32);
  for (int y = 0; y < logical.height(); ++y) {
    for (int x = 0; x < logical.width(); ++x) {
      // The first device pixel of the block stands for the whole of it: at ratio 2, logical pixel
      // (5, 3) covers columns 10 and 11 of rows 6 and 7.
      const QRgb c = drawn.pixel(x * ratio, y * ratio);
      for (int dy = 0; dy < ratio; ++dy) {
        for (int dx = 0; dx < ratio; ++dx) {
          if (drawn.pixel(x * ratio + dx, y * ratio + dy) != c) {
            ++blurredPixels;
            // Ends both inner loops, so a block counts once however many of its pixels differ.
            dy = dx = ratio;
          }
        }
      }
      logical.setPixel(x, y, c);
    }
  }
  return logical;
}

// The colour of a box with nothing drawn on it, taken from the palette so that the tests hold
// under any style.
QColor face(const PictureBoxWidget& box) {
  return box.palette().color(QPalette::Button);
}

// The whole widget as it paints itself now, frame included, onto a background of one colour.
QImage rendered(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_RGB32);
  // A new QImage has undefined content. Filling it makes two renderings comparable even where the
  // widget paints nothing.
  image.fill(Qt::magenta);
  widget.render(&image);
  return image;
}

int pixelsOtherThan(const QImage& image, QColor colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    // The comparison adds 1 for each pixel that differs and 0 for the others.
    for (int x = 0; x < image.width(); ++x)
      count += image.pixelColor(x, y) != colour;
  }
  return count;
}

// Records the paint events that reach a widget, with the area each one repaints.
class PaintLog : public QObject {
 public:
  // The log must not outlive its use in a test, but it needs no removal by hand: Qt drops an event
  // filter when the filter object is destroyed.
  explicit PaintLog(QWidget& widget) { widget.installEventFilter(this); }
  QList<QRegion> regions;

 protected:
  // Returning false passes the event on, so the widget still paints while it is being watched.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      regions.append(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
};

}  // namespace

// init() builds a new form and window for each test and each data row, so no drawing, caption or
// armed fault carries over. The tests click through Qt Test and then compare the pixels of the
// boxes, the caption and the form's fields with the expected ones.
class Form1Test : public QObject {
  Q_OBJECT

 private:
  // Declared before window_, which is built on it, so that the window is destroyed first;
  // cleanup() keeps the same order.
  std::unique_ptr<Form1> form_;
  std::unique_ptr<FormWindow> window_;

  PictureBoxWidget& picture1() { return window_->pictureBox("Picture1"); }
  PictureBoxWidget& picture2() { return window_->pictureBox("Picture2"); }
  QPushButton& color() { return window_->commandButton("color"); }

  void clickColor() { QTest::mouseClick(&color(), Qt::LeftButton); }

  void verifyResultShown() {
    QCOMPARE(window_->windowTitle(), QString(kResult));
    // 320 by 237 is the inner size of Picture2. Its height is 3 less than that of Picture1, so the
    // last row of dots, at y = 238, falls outside.
    const QImage expected = testsupport::expectedMarks(QSize(320, 237), face(picture2()));
    const auto at = testsupport::firstDifference(inner(picture2()), expected);
    // The message may be built even when the images agree, so the position is tested before it is
    // read.
    QVERIFY2(!at, qPrintable(QStringLiteral("Picture2 differs at (%1, %2)")
                                 .arg(at ? at->x() : 0)
                                 .arg(at ? at->y() : 0)));
  }

  // The report does not block the click that caused it, so the test can find the open box by its
  // object name. It is application modal, so it must be closed before the button can be clicked
  // again.
  void closeErrorReport() {
    auto* box = window_->findChild<QMessageBox*>(QStringLiteral("errorReport"));
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    box->close();
    // The box is deleted through the event loop after it closes, so its disappearance has to be
    // awaited.
    QTRY_VERIFY(window_->findChild<QMessageBox*>(QStringLiteral("errorReport")) == nullptr);
  }

 private slots:
  void init() {
    form_ = std::make_unique<Form1>();
    window_ = std::make_unique<FormWindow>(*form_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Tests that check the focus need an active window, as being exposed alone does not give it
    // the focus.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  void cleanup() {
    window_.reset();
    form_.reset();
    // inner() adds to this count on each grab, so one check here covers all the grabs of the test.
    QCOMPARE(blurredPixels, 0);
  }

  void windowOpensAtItsPlaceWithItsTitle() {
    QCOMPARE(window_->geometry(), QRect(122, 46, 422, 504));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(window_->windowState(), Qt::WindowNoState);
    QVERIFY(window_->minimumSize() != window_->maximumSize());  // The frame is resizable.
    QVERIFY(window_->layout() == nullptr);
  }

  // The first rectangle is in the window's coordinates and includes the frame; the second is in
  // the box's own. A frame of 2 pixels on each side takes 4 from both dimensions, so 324 by 244
  // leaves 320 by 240. The button's second rectangle is empty and is not read.
  void controlsSitAtTheirRectangles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("inner");
    QTest::newRow("Picture1") << "Picture1" << QRect(8, 8, 324, 244) << QRect(2, 2, 320, 240);
    QTest::newRow("color") << "color" << QRect(336, 8, 81, 41) << QRect();
    QTest::newRow("Picture2") << "Picture2" << QRect(8, 256, 324, 241) << QRect(2, 2, 320, 237);
  }
  void controlsSitAtTheirRectangles() {
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    // Declares a local variable that hides the function inner() within this test.
    QFETCH(QRect, inner);
    auto* widget = window_->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->geometry(), rect);
    QVERIFY(widget->isVisible() && widget->isEnabled());
    if (auto* box = qobject_cast<PictureBoxWidget*>(widget)) {
      QCOMPARE(box->contentsRect(), inner);
      QCOMPARE(box->frameStyle(), QFrame::WinPanel | QFrame::Sunken);
    }
  }

  // The points are relative to the target. The one in Picture1 lies inside the area that kResult
  // reports, and (380, 300) on the form is to the right of both boxes, which end at 332, and below
  // the button, which ends at 49.
  void clicksElsewhereRunNothing_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("Picture1") << "Picture1" << QPoint(96, 148);
    QTest::newRow("Picture2") << "Picture2" << QPoint(50, 50);
    QTest::newRow("background") << "Form1" << QPoint(380, 300);
  }
  void clicksElsewhereRunNothing() {
    QFETCH(QString, target);
    QFETCH(QPoint, at);
    // findChild() searches below the window and so cannot return the window itself.
    QWidget* widget = target == "Form1" ? window_.get() : window_->findChild<QWidget*>(target);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseMove(widget, at + QPoint(3, 3));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(pixelsOtherThan(inner(picture2()), face(picture2())), 0);
    QCOMPARE(inner(picture1()), testsupport::sourceImage());
  }

  // Without a layout, the controls keep their places when the form grows.
  void enlargingTheWindowMovesNothing() {
    window_->resize(700, 700);
    QCOMPARE(window_->findChild<QWidget*>("Picture1")->geometry(), QRect(8, 8, 324, 244));
    QCOMPARE(window_->findChild<QWidget*>("color")->geometry(), QRect(336, 8, 81, 41));
    QCOMPARE(window_->findChild<QWidget*>("Picture2")->geometry(), QRect(8, 256, 324, 241));
  }

  void aClickRepaintsOnlyTheRectangleDrawnIn() {
    // The run reads Picture1 and draws dots from (1, 1) to (319, 235) of Picture2's inner
    // area, which starts 2 pixels inside the frame; the first click also takes the focus
    // from Picture1 to the button.
    QApplication::processEvents();
    // The logs start after the pending events are handled, so paints left from opening the window
    // are not counted.
    PaintLog log1(picture1()), log2(picture2());
    clickColor();
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), &color());
    QCOMPARE(log1.regions.size(), 0);
    // A single region shows that all the drawing of a run is merged into one paint event. Dots at
    // x = 1 to 319 span 319 pixels, and the visible rows at y = 1 to 235 span 235.
    QCOMPARE(log2.regions, QList<QRegion>{QRegion(QRect(2 + 1, 2 + 1, 319, 235))});

    // The second click finds the focus already on the button, so this run repaints without a
    // change of focus.
    log2.regions.clear();
    clickColor();
    QApplication::processEvents();
    QCOMPARE(log1.regions.size(), 0);
    QCOMPARE(log2.regions, QList<QRegion>{QRegion(QRect(2 + 1, 2 + 1, 319, 235))});
    verifyResultShown();
  }

  void movingTheFocusRepaintsNoPictureBox() {
    clickColor();
    QApplication::processEvents();
    // The boxes look the same with the focus and without it, so there is nothing to repaint.
    // Rendering paints the box afresh, as a repaint would.
    const QImage shown1 = rendered(picture1()), shown2 = rendered(picture2());
    PaintLog log1(picture1()), log2(picture2());
    // The click left the focus on the button, so these steps move it from the button to a box,
    // from box to box both ways, and from a box to the button.
    QWidget* order[] = {&picture2(), &picture1(), &color(), &picture2(), &picture1()};
    for (QWidget* next : order) {
      next->setFocus(Qt::TabFocusReason);
      // Qt queues repaints, so without this step the logs would be empty whether or not a box
      // asked for one.
      QApplication::processEvents();
      QCOMPARE(QApplication::focusWidget(), next);
      QCOMPARE(log1.regions.size(), 0);
      QCOMPARE(log2.regions.size(), 0);
      QCOMPARE(rendered(picture1()), shown1);
      QCOMPARE(rendered(picture2()), shown2);
      // rendered() sends the boxes paint events of their own, which the logs record too. They are
      // dropped here so that the next step counts from zero.
      log1.regions.clear();
      log2.regions.clear();
    }
  }

  // Hiding and showing makes the window paint anew, and repaint() does so at once instead of
  // queueing it. The marks can survive this if the box keeps what was drawn, not if it is merely
  // on the screen.
  void drawingSurvivesARepaint() {
    clickColor();
    window_->hide();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    picture2().repaint();
    verifyResultShown();
  }

  // A role of -1 means that the role is not compared.
  void controlsTellAScreenReaderWhatTheyAre_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::newRow("window") << "Form1"
                            << "Form1" << -1;
    QTest::newRow("Picture1") << "Picture1"
                              << "Picture" << -1;
    QTest::newRow("color") << "color"
                           << "Fine color" << int(QAccessible::Button);
    QTest::newRow("Picture2") << "Picture2"
                              << "Result" << -1;
  }
  void controlsTellAScreenReaderWhatTheyAre() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    QWidget* widget = control == "Form1" ? window_.get() : window_->findChild<QWidget*>(control);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QVERIFY(accessible->text(QAccessible::Description).size() > 20);
    if (role >= 0)
      QCOMPARE(int(accessible->role()), role);
    // The window itself is exempt; the three controls must be reachable by keyboard.
    QVERIFY(accessible->state().focusable || control == "Form1");
  }

  void windowOffersBothIconSizes() {
    const QList<QSize> sizes = window_->windowIcon().availableSizes();
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(32, 32)));
  }

  void iconImagesAreThoseOfTheIconFile() {
    // The window shows images decoded at build time; they match the icon file read back.
    const auto file = assets::programIcon();
    // Copies the file's bytes into an array that must outlive the buffer, which reads from it
    // through a pointer.
    QByteArray bytes(reinterpret_cast<const char*>(file.data()),
                     static_cast<qsizetype>(file.size()));
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QImageReader reader(&buffer, "ico");
    const auto images = assets::programIconImages();
    QCOMPARE(reader.imageCount(), int(images.size()));
    for (int i = 0; i < reader.imageCount(); ++i) {
      // The images are paired by index, so the built ones must be in the same order as in the
      // file.
      QVERIFY(reader.jumpToImage(i));
      const QImage read = reader.read().convertToFormat(QImage::Format_ARGB32);
      // This QImage uses the given pixels without copying them, so the image data has to stay in
      // place during the comparison.
      const QImage built(reinterpret_cast<const uchar*>(images[i].argb), images[i].width,
                         images[i].height, QImage::Format_ARGB32);
      QCOMPARE(read.size(), built.size());
      for (int y = 0; y < read.height(); ++y) {
        for (int x = 0; x < read.width(); ++x) {
          const QRgb a = read.pixel(x, y), b = built.pixel(x, y);
          // Transparent pixels carry no colour.
          QVERIFY2(a == b || (qAlpha(a) == 0 && qAlpha(b) == 0),
                   qPrintable(QStringLiteral("image %1 at (%2, %3)").arg(i).arg(x).arg(y)));
        }
      }
    }
  }

  void failedRunIsReportedAndTheProgramGoesOn_data() {
    QTest::addColumn<Operation>("op");
    QTest::addColumn<int>("nth");
    QTest::addColumn<QList<int>>("fields");  // minx, miny, maxx, maxy after the run.
    QTest::addColumn<int>("marks");          // Dots visible in Picture2.
    const QList<int> started{320, 240, 0, 0};
    // What a failed run leaves behind at each place is the window suite's (tests/window); here
    // the report's own box is checked.
    QTest::newRow("mid-scan read") << Operation::Point << 3 * 150 + 2 << started << 150;
  }
  void failedRunIsReportedAndTheProgramGoesOn() {
    QFETCH(Operation, op);
    QFETCH(int, nth);
    QFETCH(QList<int>, fields);
    QFETCH(int, marks);
    // The same order as in the fields column, since one index serves both.
    const char* names[] = {"minx", "miny", "maxx", "maxy"};
    // The values 11 to 14 differ from what a run writes at its start, so a field that the run left
    // alone would show up below.
    for (int i = 0; i < 4; ++i)
      form_->setProperty(names[i], static_cast<forms::Integer>(11 + i));

    QSignalSpy reported(window_.get(), &FormWindow::errorReported);
    // Armed before the click: call number nth of this operation fails.
    form_->faults().arm(op, nth, forms::kFailed);
    clickColor();

    QCOMPARE(reported.count(), 1);
    QVERIFY(form_->lastError().has_value());
    QCOMPARE(form_->lastError()->number, static_cast<int>(forms::ErrorNumber::kCallFailed));
    QCOMPARE(form_->lastError()->handler, std::string("color_Click"));
    for (int i = 0; i < 4; ++i)
      QCOMPARE(int(form_->property(names[i])), fields[i]);
    // The caption is set at the end of a run, so a run that fails midway leaves it as it was.
    QCOMPARE(window_->windowTitle(), QStringLiteral("Form1"));
    // A negative number of marks would skip the check.
    if (marks >= 0)
      QCOMPARE(pixelsOtherThan(inner(picture2()), face(picture2())), marks);
    // A run that is broken off must still release every reference it took.
    QCOMPARE(form_->heldReferences(), 0);
    closeErrorReport();

    // The second run must succeed on the same form and window, with no further report.
    clickColor();
    verifyResultShown();
    QCOMPARE(reported.count(), 1);
  }

  void closeRequestDuringARunTakesEffectAfterIt() {
    // Halfway through the scan the window is asked to close, and the run is slowed down.
    bool closedDuringRun = true;
    // Call 12000 belongs to pixel 4000 of the 107 * 80 = 8560 in a full scan. The probe's
    // references to local variables are valid because the run happens inside clickColor().
    form_->faults().probe(Operation::Point, 12000, [this, &closedDuringRun] {
      // The event is queued and belongs to Qt from here on. The sleep handles no events, so the
      // window could close during the run only if the run itself let the event loop in.
      QCoreApplication::postEvent(window_->windowHandle(), new QCloseEvent);
      QThread::msleep(300);
      closedDuringRun = !window_->isVisible();
    });
    clickColor();
    QVERIFY(!closedDuringRun);
    // The run is over but the close request is still in the queue. QTRY_VERIFY below runs the
    // event loop, which delivers it.
    QVERIFY(window_->isVisible());
    QCOMPARE(window_->windowTitle(), QString(kResult));
    QTRY_VERIFY(!window_->isVisible());
  }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
