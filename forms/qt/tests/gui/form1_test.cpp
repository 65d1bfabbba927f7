// Widget tests of the real window on the offscreen platform.

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QImageReader>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/form1.h"
#include "assets/icon.h"
#include "forms/errors.h"
#include "forms/qt/tests/support/expected.h"
#include "forms/qt/window.h"
#include "forms/scaling.h"

using forms::Operation;
using forms::qt::FormWindow;
using forms::qt::PictureBoxWidget;

namespace {

const char* const kResult = "Minx=67 Maxx=124 Miny=121 Maxy=178";

// Device pixels that do not show the colour of the one picture pixel that the scaling rule
// gives them: a sign of smoothed scaling.
int blurredPixels = 0;

QColor face(const PictureBoxWidget& box);

// The device pixels of a box's inner area: those whose centres lie inside it, by the
// toolkit's rule for what a rectangle covers.
QImage covered(PictureBoxWidget& box);

// The inner area of a box as it is drawn, one value per pixel of its image. Every device pixel (u,
// v), must show the image's pixel (floor(u / f), floor(v / f)) at the box's factor f, and one
// beyond the image the face colour; every one that does not counts as blurred.
QImage covered(PictureBoxWidget& box) {
  const QImage drawn = box.grab(box.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
  const double ratio = box.devicePixelRatioF();
  const int width = int(std::ceil(box.contentsRect().width() * ratio - 0.5));
  const int height = int(std::ceil(box.contentsRect().height() * ratio - 0.5));
  QImage area = drawn.copy(0, 0, width, height);
  area.setDevicePixelRatio(1);
  return area;
}

QImage inner(PictureBoxWidget& box) {
  const QImage drawn = covered(box);
  const int width = drawn.width(), height = drawn.height();
  const forms::Scale scale = box.scale();
  const QSize size = box.image().size();
  QImage logical(size, QImage::Format_RGB32);
  logical.fill(Qt::black);
  QImage seen(size, QImage::Format_Mono);
  seen.fill(0);
  const QRgb faceColour = face(box).rgb();
  for (int v = 0; v < height; ++v) {
    for (int u = 0; u < width; ++u) {
      const QRgb c = drawn.pixel(u, v);
      const int x = int(u * scale.denominator() / scale.numerator());
      const int y = int(v * scale.denominator() / scale.numerator());
      if (x >= size.width() || y >= size.height()) {
        blurredPixels += c != faceColour;
      } else if (seen.pixelIndex(x, y) == 0) {
        logical.setPixel(x, y, c);
        seen.setPixel(x, y, 1);
      } else {
        blurredPixels += logical.pixel(x, y) != c;
      }
    }
  }
  return logical;
}

QColor face(const PictureBoxWidget& box) {
  return box.palette().color(QPalette::Button);
}

// The whole widget as it paints itself now, frame included, onto a background of one colour.
QImage rendered(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  widget.render(&image);
  return image;
}

int pixelsOtherThan(const QImage& image, QColor colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      count += image.pixelColor(x, y) != colour;
  }
  return count;
}

// Records the paint events that reach a widget, with the area each one repaints.
class PaintLog : public QObject {
 public:
  explicit PaintLog(QWidget& widget) { widget.installEventFilter(this); }
  QList<QRegion> regions;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      regions.append(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
};

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Form1> form_;
  std::unique_ptr<FormWindow> window_;

  // A position or a length of the description in the toolkit's logical pixels, as the window
  // lays it out at its factor: scaled to device pixels, and back at the screen's ratio. At the
  // screen's own ratio, the description's number.
  int atLayout(int pixels) const {
    const double device = double(forms::scaled(pixels, window_->scale()));
    return int(std::lround(device / window_->devicePixelRatioF()));
  }
  QRect atLayout(const QRect& r) const {
    return QRect(atLayout(r.x()), atLayout(r.y()), atLayout(r.width()), atLayout(r.height()));
  }
  QPoint atLayout(QPoint p) const { return QPoint(atLayout(p.x()), atLayout(p.y())); }

  PictureBoxWidget& picture1() { return window_->pictureBox("Picture1"); }
  PictureBoxWidget& picture2() { return window_->pictureBox("Picture2"); }
  QPushButton& color() { return window_->commandButton("color"); }

  void clickColor() { QTest::mouseClick(&color(), Qt::LeftButton); }

  void verifyResultShown() {
    QCOMPARE(window_->windowTitle(), QString(kResult));
    const QImage expected = testsupport::expectedMarks(QSize(320, 237), face(picture2()));
    const auto at = testsupport::firstDifference(inner(picture2()), expected);
    QVERIFY2(!at, qPrintable(QStringLiteral("Picture2 differs at (%1, %2)")
                                 .arg(at ? at->x() : 0)
                                 .arg(at ? at->y() : 0)));
  }

  void closeErrorReport() {
    auto* box = window_->findChild<QMessageBox*>(QStringLiteral("errorReport"));
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    box->close();
    QTRY_VERIFY(window_->findChild<QMessageBox*>(QStringLiteral("errorReport")) == nullptr);
  }

 private slots:
  void init() {
    form_ = std::make_unique<Form1>();
    window_ = std::make_unique<FormWindow>(*form_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  void cleanup() {
    window_.reset();
    form_.reset();
    QCOMPARE(blurredPixels, 0);
  }

  void windowOpensAtItsPlaceWithItsTitle() {
    // Where it fits, moved only as far as the work area asks.
    const QRect available = window_->screen()->availableGeometry();
    QRect expected = atLayout(QRect(122, 46, 422, 504));
    const QMargins frame = window_->windowHandle()->frameMargins();
    expected.moveRight(std::min(expected.right(), available.right() - frame.right()));
    expected.moveBottom(std::min(expected.bottom(), available.bottom() - frame.bottom()));
    expected.moveLeft(std::max(expected.left(), available.left() + frame.left()));
    expected.moveTop(std::max(expected.top(), available.top() + frame.top()));
    QCOMPARE(window_->geometry(), expected);
    QCOMPARE(window_->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(window_->windowState(), Qt::WindowNoState);
    QVERIFY(window_->minimumSize() != window_->maximumSize());  // The frame is resizable.
    QVERIFY(window_->layout() == nullptr);
  }

  void windowTakesTheFactorThatFitsTheWorkArea() {
    // The factor, worked out here: the screen's device pixel ratio where the whole window,
    // frame included, fits the work area at it; else the largest at which it fits, never
    // below 1. In device pixels throughout.
    const double ratio = window_->devicePixelRatioF();
    const QRect available = window_->screen()->availableGeometry();
    const QMargins frame = window_->windowHandle()->frameMargins();
    const double roomX = std::lround((available.width() - frame.left() - frame.right()) * ratio);
    const double roomY = std::lround((available.height() - frame.top() - frame.bottom()) * ratio);
    auto atFactor = [](int pixels, double factor) { return std::floor(pixels * factor + 0.5); };
    double factor = ratio;
    if (atFactor(422, factor) > roomX || atFactor(504, factor) > roomY)
      factor = std::min({factor, roomX / 422, roomY / 504});
    factor = std::max(factor, 1.0);
    QVERIFY2(std::abs(window_->scale().value() - factor) < 1e-3,
             qPrintable(QStringLiteral("factor %1, expected %2 at a ratio of %3")
                            .arg(window_->scale().value())
                            .arg(factor)
                            .arg(ratio)));

    // The client area is the description's at the factor, to a logical pixel; at the screen's
    // own ratio exactly the description's.
    const QSize device = window_->size() * ratio;
    QVERIFY(std::abs(device.width() - atFactor(422, factor)) <= ratio / 2 + 0.5);
    QVERIFY(std::abs(device.height() - atFactor(504, factor)) <= ratio / 2 + 0.5);
    if (window_->scale() == forms::Scale::ofRatio(ratio))
      QCOMPARE(window_->size(), QSize(422, 504));

    // The whole window lies inside the work area.
    QVERIFY2(available.contains(window_->frameGeometry()),
             qPrintable(QStringLiteral("the window %1,%2 %3x%4 reaches outside the work area")
                            .arg(window_->frameGeometry().x())
                            .arg(window_->frameGeometry().y())
                            .arg(window_->frameGeometry().width())
                            .arg(window_->frameGeometry().height())));

    // Both boxes show only the colours of their pictures, by nearest neighbour.
    clickColor();
    verifyResultShown();
    auto colours = [](const QImage& image) {
      QSet<QRgb> found;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
          found.insert(image.pixel(x, y));
      }
      return found;
    };
    // Beyond the picture at a fitted factor, the face colour.
    QSet<QRgb> expected1 = colours(testsupport::sourceImage());
    if (window_->scale() != forms::Scale::ofRatio(ratio))
      expected1.insert(face(picture1()).rgb());
    QVERIFY(expected1.contains(colours(covered(picture1()))));
    const QImage marks = testsupport::expectedMarks(QSize(320, 237), face(picture2()));
    QVERIFY(colours(marks).contains(colours(covered(picture2()))));
  }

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
    QFETCH(QRect, inner);
    auto* widget = window_->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    if (inner.isNull()) {
      rect = atLayout(rect);
    } else {
      // The frame stays two logical pixels wide around the inner area, scaled; the inner
      // area is never smaller than the picture at the factor.
      const double times = window_->scale().value() / window_->devicePixelRatioF();
      inner.setSize(QSize(int(std::ceil(inner.width() * times - 1e-9)),
                          int(std::ceil(inner.height() * times - 1e-9))));
      rect =
          QRect(atLayout(rect.topLeft() + QPoint(2, 2)) - QPoint(2, 2), inner.size() + QSize(4, 4));
    }
    QCOMPARE(widget->geometry(), rect);
    QVERIFY(widget->isVisible() && widget->isEnabled());
    if (auto* box = qobject_cast<PictureBoxWidget*>(widget)) {
      QCOMPARE(box->contentsRect(), inner);
      QCOMPARE(box->frameStyle(), QFrame::WinPanel | QFrame::Sunken);
    }
  }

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
    at = atLayout(at);
    QWidget* widget = target == "Form1" ? window_.get() : window_->findChild<QWidget*>(target);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseMove(widget, at + QPoint(3, 3));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(pixelsOtherThan(inner(picture2()), face(picture2())), 0);
    QCOMPARE(inner(picture1()), testsupport::sourceImage());
  }

  void enlargingTheWindowMovesNothing() {
    QWidget* controls[] = {window_->findChild<QWidget*>("Picture1"),
                           window_->findChild<QWidget*>("color"),
                           window_->findChild<QWidget*>("Picture2")};
    QRect before[3];
    for (int i = 0; i < 3; ++i)
      before[i] = controls[i]->geometry();
    window_->resize(window_->size() + QSize(150, 150));
    for (int i = 0; i < 3; ++i)
      QCOMPARE(controls[i]->geometry(), before[i]);
    QCOMPARE(before[0].topLeft(), atLayout(QPoint(10, 10)) - QPoint(2, 2));
    QCOMPARE(before[1].topLeft(), atLayout(QPoint(336, 8)));
    QCOMPARE(before[2].topLeft(), atLayout(QPoint(10, 258)) - QPoint(2, 2));
  }

  void aClickRepaintsOnlyTheRectangleDrawnIn() {
    // The run reads Picture1 and draws dots from (1, 1) to (319, 235) of Picture2's inner
    // area, which starts 2 pixels inside the frame; the first click also takes the focus
    // from Picture1 to the button.
    QApplication::processEvents();
    PaintLog log1(picture1()), log2(picture2());
    clickColor();
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), &color());
    // In logical pixels: those that cover the device pixels showing the changed ones.
    const double ratio = window_->devicePixelRatioF();
    auto edge = [&](int pixel, bool up) {
      const double device = double(forms::firstShowing(pixel, window_->scale())) / ratio;
      return int(up ? std::ceil(device) : std::floor(device));
    };
    const QRect changed = QRect(QPoint(edge(1, false), edge(1, false)),
                                QPoint(edge(320, true) - 1, edge(236, true) - 1))
                              .translated(2, 2);
    if (window_->scale() == forms::Scale::ofRatio(ratio))
      QCOMPARE(changed, QRect(2 + 1, 2 + 1, 319, 235));  // The description's own pixels.
    QCOMPARE(log1.regions.size(), 0);
    QCOMPARE(log2.regions, QList<QRegion>{QRegion(changed)});

    log2.regions.clear();
    clickColor();
    QApplication::processEvents();
    QCOMPARE(log1.regions.size(), 0);
    QCOMPARE(log2.regions, QList<QRegion>{QRegion(changed)});
    verifyResultShown();
  }

  void movingTheFocusRepaintsNoPictureBox() {
    clickColor();
    QApplication::processEvents();
    // The boxes look the same with the focus and without it, so there is nothing to repaint.
    // Rendering paints the box afresh, as a repaint would.
    const QImage shown1 = rendered(picture1()), shown2 = rendered(picture2());
    PaintLog log1(picture1()), log2(picture2());
    QWidget* order[] = {&picture2(), &picture1(), &color(), &picture2(), &picture1()};
    for (QWidget* next : order) {
      next->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      QCOMPARE(QApplication::focusWidget(), next);
      QCOMPARE(log1.regions.size(), 0);
      QCOMPARE(log2.regions.size(), 0);
      QCOMPARE(rendered(picture1()), shown1);
      QCOMPARE(rendered(picture2()), shown2);
      log1.regions.clear();
      log2.regions.clear();
    }
  }

  void drawingSurvivesARepaint() {
    clickColor();
    window_->hide();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    picture2().repaint();
    verifyResultShown();
  }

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
    QByteArray bytes(reinterpret_cast<const char*>(file.data()),
                     static_cast<qsizetype>(file.size()));
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QImageReader reader(&buffer, "ico");
    const auto images = assets::programIconImages();
    QCOMPARE(reader.imageCount(), int(images.size()));
    for (int i = 0; i < reader.imageCount(); ++i) {
      QVERIFY(reader.jumpToImage(i));
      const QImage read = reader.read().convertToFormat(QImage::Format_ARGB32);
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
    const char* names[] = {"minx", "miny", "maxx", "maxy"};
    for (int i = 0; i < 4; ++i)
      form_->setProperty(names[i], static_cast<forms::Integer>(11 + i));

    QSignalSpy reported(window_.get(), &FormWindow::errorReported);
    form_->faults().arm(op, nth, forms::kFailed);
    clickColor();

    QCOMPARE(reported.count(), 1);
    QVERIFY(form_->lastError().has_value());
    QCOMPARE(form_->lastError()->number, static_cast<int>(forms::ErrorNumber::kCallFailed));
    QCOMPARE(form_->lastError()->handler, std::string("color_Click"));
    for (int i = 0; i < 4; ++i)
      QCOMPARE(int(form_->property(names[i])), fields[i]);
    QCOMPARE(window_->windowTitle(), QStringLiteral("Form1"));
    if (marks >= 0)
      QCOMPARE(pixelsOtherThan(inner(picture2()), face(picture2())), marks);
    QCOMPARE(form_->heldReferences(), 0);
    closeErrorReport();

    clickColor();
    verifyResultShown();
    QCOMPARE(reported.count(), 1);
  }

  void closeRequestDuringARunTakesEffectAfterIt() {
    // Halfway through the scan the window is asked to close, and the run is slowed down.
    bool closedDuringRun = true;
    form_->faults().probe(Operation::Point, 12000, [this, &closedDuringRun] {
      QCoreApplication::postEvent(window_->windowHandle(), new QCloseEvent);
      QThread::msleep(300);
      closedDuringRun = !window_->isVisible();
    });
    clickColor();
    QVERIFY(!closedDuringRun);
    QVERIFY(window_->isVisible());
    QCOMPARE(window_->windowTitle(), QString(kResult));
    QTRY_VERIFY(!window_->isVisible());
  }

  // The caption that the button shows is its text, a field apart from the name that a screen
  // reader hears.
  void buttonShowsItsCaption() {
    const auto* button = window_->findChild<QPushButton*>("color");
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), QStringLiteral("Fine color"));
  }
};

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
