// Widget tests of the real window on the offscreen platform.

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QFrame>
#include <QImageReader>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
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
    // The work area and each side of the frame, each to the nearest device pixel.
    auto toDevice = [ratio](int logical) { return double(std::lround(logical * ratio)); };
    const double roomX =
        toDevice(available.width()) - toDevice(frame.left()) - toDevice(frame.right());
    const double roomY =
        toDevice(available.height()) - toDevice(frame.top()) - toDevice(frame.bottom());
    auto atFactor = [](int pixels, double factor) { return std::floor(pixels * factor + 0.5); };
    double factor = ratio;
    if (atFactor(422, factor) > roomX || atFactor(504, factor) > roomY)
      factor = std::min({factor, roomX / 422, roomY / 504});
    factor = std::max(factor, 1.0);
    if (factor == ratio)
      QVERIFY(std::abs(window_->scale().value() - factor) < 1e-3);
    QVERIFY2(window_->scale().value() <= factor + 1e-9 && window_->scale().value() > factor - 0.02,
             qPrintable(QStringLiteral("factor %1, expected %2 at a ratio of %3")
                            .arg(window_->scale().value())
                            .arg(factor)
                            .arg(ratio)));

    // The client area is the description's at the window's factor, to the device pixel; at the
    // screen's own ratio exactly the description's.
    const QSize device(int(std::lround(window_->width() * ratio)),
                       int(std::lround(window_->height() * ratio)));
    const forms::Scale scale = window_->scale();
    QCOMPARE(device, QSize(int(forms::scaled(422, scale)), int(forms::scaled(504, scale))));
    if (scale == forms::Scale::ofRatio(ratio))
      QCOMPARE(window_->size(), QSize(422, 504));
    // Below the fitted factor only as far as the toolkit's whole logical pixels ask: every
    // factor between gives the same client area, or one that is no whole number of logical
    // pixels. The sizes change only where a length takes one device pixel more.
    auto whole = [ratio](double pixels) {
      const double logical = std::round(pixels / ratio);
      for (double n : {logical - 1, logical, logical + 1}) {
        if (std::floor(n * ratio + 0.5) == pixels)
          return true;
      }
      return false;
    };
    QVERIFY(scale.value() <= factor + 1e-9);
    for (int length : {422, 504}) {
      for (double d = atFactor(length, scale.value()) + 1; d <= atFactor(length, factor); ++d) {
        const double at = (2 * d - 1) / (2 * length);
        if (atFactor(422, at) == device.width() && atFactor(504, at) == device.height())
          continue;
        QVERIFY2(!whole(atFactor(422, at)) || !whole(atFactor(504, at)),
                 qPrintable(QStringLiteral("a factor of %1 gives whole logical pixels too, "
                                           "%2 × %3, where %4 gives %5 × %6")
                                .arg(at, 0, 'g', 10)
                                .arg(atFactor(422, at))
                                .arg(atFactor(504, at))
                                .arg(scale.value(), 0, 'g', 10)
                                .arg(device.width())
                                .arg(device.height())));
      }
    }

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

  void nothingIsDrawnOutsideTheInnerAreas() {
    clickColor();
    QApplication::processEvents();
    const QImage shown = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // What the window must show outside the boxes' inner areas: its background, and around
    // each inner area a frame of the same style at the same place. (Where a device pixel lies
    // half in the inner area, the box shows its face colour, which is the background's in the
    // default palette.)
    QWidget reference;
    reference.setPalette(window_->palette());
    reference.resize(window_->size());
    for (PictureBoxWidget* box : {&picture1(), &picture2()}) {
      auto* frame = new QFrame(&reference);
      frame->setFrameStyle(box->frameStyle());
      frame->setPalette(box->palette());
      frame->setGeometry(box->geometry());
      frame->setAutoFillBackground(true);
    }
    const QImage expected = reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(expected.size(), shown.size());
    if (qEnvironmentVariableIsSet("DEBUG_DUMP")) {
      shown.save("/tmp/qs-shown.png");
      expected.save("/tmp/qs-expected.png");
    }
    // In device pixels: those whose centres lie inside an inner area, and the button's.
    const double ratio = window_->devicePixelRatioF();
    auto device = [ratio](const QRect& r) {
      auto first = [ratio](int logical) { return int(std::ceil(logical * ratio - 0.5)); };
      return QRect(QPoint(first(r.left()), first(r.top())),
                   QPoint(first(r.right() + 1) - 1, first(r.bottom() + 1) - 1));
    };
    const QRect inner1 = device(picture1().contentsRect().translated(picture1().pos()));
    const QRect inner2 = device(picture2().contentsRect().translated(picture2().pos()));
    const QRect button = device(color().geometry()).adjusted(-1, -1, 1, 1);
    int outside = 0;
    QPoint firstAt;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QPoint p(x, y);
        if (inner1.contains(p) || inner2.contains(p) || button.contains(p))
          continue;
        if (shown.pixel(p) != expected.pixel(p) && outside++ == 0)
          firstAt = p;
      }
    }
    QVERIFY2(outside == 0, qPrintable(QStringLiteral("%1 device pixels differ outside the inner "
                                                     "areas, the first at (%2, %3)")
                                          .arg(outside)
                                          .arg(firstAt.x())
                                          .arg(firstAt.y())));
    // And the pictures themselves are whole inside: every pixel of each is shown by at least
    // one device pixel of its inner area.
    QVERIFY(forms::unscaled(inner1.width() - 1, window_->scale()) >= 319);
    QVERIFY(forms::unscaled(inner1.height() - 1, window_->scale()) >= 239);
    QVERIFY(forms::unscaled(inner2.width() - 1, window_->scale()) >= 319);
    QVERIFY(forms::unscaled(inner2.height() - 1, window_->scale()) >= 236);
  }

  void theWholeCaptionIsShownInsideTheButton() {
    // The caption's ink: what the button shows with its caption and not without it.
    QPushButton& button = color();
    const QString caption = button.text();
    const QImage with = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    button.setText(QString());
    const QImage without = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    button.setText(caption);
    QCOMPARE(with.size(), without.size());
    QRect ink;
    for (int y = 0; y < with.height(); ++y) {
      for (int x = 0; x < with.width(); ++x) {
        if (with.pixel(x, y) != without.pixel(x, y))
          ink |= QRect(x, y, 1, 1);
      }
    }
    QVERIFY(!ink.isEmpty());
    // The font is the application's at the DPI that the factor stands for: its size in device
    // pixels grows with the factor, not with the screen's ratio.
    const double ratio = window_->devicePixelRatioF();
    const double times = window_->scale().value() / ratio;
    QFont expected = QApplication::font();
    if (expected.pointSizeF() > 0) {
      expected.setPointSizeF(expected.pointSizeF() * times);
      QVERIFY(std::abs(button.font().pointSizeF() - expected.pointSizeF()) < 0.01);
    } else {
      QCOMPARE(button.font().pixelSize(), int(std::lround(expected.pixelSize() * times)));
      expected.setPixelSize(button.font().pixelSize());
    }
    // The ink lies inside the button, clear of its edge, and is as wide as the caption in
    // that font: nothing of it is cut off.
    const QRect inside = QRect(QPoint(0, 0), with.size()).adjusted(2, 2, -2, -2);
    QVERIFY2(inside.contains(ink), qPrintable(QStringLiteral("ink at %1,%2 %3x%4 in %5x%6")
                                                  .arg(ink.x())
                                                  .arg(ink.y())
                                                  .arg(ink.width())
                                                  .arg(ink.height())
                                                  .arg(with.width())
                                                  .arg(with.height())));
    // The caption in that font, drawn here at the screen's ratio on a plain image.
    QImage alone(with.size() * 2, QImage::Format_RGB32);
    alone.setDevicePixelRatio(ratio);
    alone.fill(Qt::white);
    {
      QPainter painter(&alone);
      painter.setFont(expected);
      painter.setPen(Qt::black);
      painter.drawText(QRectF(QPointF(0, 0), alone.deviceIndependentSize()), Qt::AlignCenter,
                       caption);
    }
    int inkLeft = alone.width(), inkRight = -1;
    for (int y = 0; y < alone.height(); ++y) {
      for (int x = 0; x < alone.width(); ++x) {
        if (alone.pixel(x, y) != QColor(Qt::white).rgb()) {
          inkLeft = std::min(inkLeft, x);
          inkRight = std::max(inkRight, x);
        }
      }
    }
    const int width = inkRight - inkLeft + 1;
    QVERIFY2(std::abs(ink.width() - width) <= 2,
             qPrintable(QStringLiteral("the caption's ink is %1 device pixels wide, %2 expected")
                            .arg(ink.width())
                            .arg(width)));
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
    // Picture1 repaints only its frame, where the focus left it.
    QCOMPARE(log1.regions.size(), 1);
    QCOMPARE(log1.regions[0], QRegion(picture1().rect()) - QRegion(picture1().contentsRect()));
    log1.regions.clear();
    QCOMPARE(log2.regions, QList<QRegion>{QRegion(changed)});

    log2.regions.clear();
    clickColor();
    QApplication::processEvents();
    QCOMPARE(log1.regions.size(), 0);
    QCOMPARE(log2.regions, QList<QRegion>{QRegion(changed)});
    verifyResultShown();
  }

  void aClickShowsItsResultBeforeItReturns() {
    // The changed rectangle is painted during the click, not left to the event loop.
    QApplication::processEvents();
    PaintLog log2(picture2());
    for (int clicks = 1; clicks <= 2; ++clicks) {
      log2.regions.clear();
      clickColor();
      QCOMPARE(log2.regions.size(), 1);
      QVERIFY(!log2.regions[0].isEmpty());
      QApplication::processEvents();
      QCOMPARE(log2.regions.size(), 1);
      verifyResultShown();
    }
  }

  void movingTheFocusRepaintsOnlyTheFrames() {
    clickColor();
    QApplication::processEvents();
    // A box marks the focus inside its frame, so a change of focus repaints the frame of the box
    // that gets or loses it, and nothing of its inner area. Rendering paints the box afresh, as
    // a repaint would.
    auto innerArea = [](PictureBoxWidget& box) { return rendered(box).copy(box.contentsRect()); };
    const QImage shown1 = innerArea(picture1()), shown2 = innerArea(picture2());
    PaintLog log1(picture1()), log2(picture2());
    QWidget* order[] = {&picture2(), &picture1(), &color(), &picture2(), &picture1()};
    for (QWidget* next : order) {
      next->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      QCOMPARE(QApplication::focusWidget(), next);
      for (const QRegion& region : log1.regions)
        QVERIFY(!region.intersects(picture1().contentsRect()));
      for (const QRegion& region : log2.regions)
        QVERIFY(!region.intersects(picture2().contentsRect()));
      QCOMPARE(innerArea(picture1()), shown1);
      QCOMPARE(innerArea(picture2()), shown2);
      log1.regions.clear();
      log2.regions.clear();
    }
  }

  void theFocusShowsInsideTheFrameAndNowhereElse_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("Picture1") << "Picture1";
    QTest::newRow("Picture2") << "Picture2";
  }
  void theFocusShowsInsideTheFrameAndNowhereElse() {
    QFETCH(QString, box);
    clickColor();
    PictureBoxWidget& focused = window_->pictureBox(box.toStdString());
    auto grabbed = [this] {
      QApplication::processEvents();
      return window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    color().setFocus(Qt::TabFocusReason);
    const QImage without = grabbed();
    focused.setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), &focused);
    const QImage with = grabbed();
    QCOMPARE(with.size(), without.size());
    // The device pixels of the frame: those of the box that are not of its inner area.
    const double ratio = window_->devicePixelRatioF();
    auto device = [ratio](const QRect& r) {
      auto first = [ratio](int logical) { return int(std::ceil(logical * ratio - 0.5)); };
      return QRect(QPoint(first(r.left()), first(r.top())),
                   QPoint(first(r.right() + 1) - 1, first(r.bottom() + 1) - 1));
    };
    const QRect outer = device(focused.geometry());
    const QRect inner = device(focused.contentsRect().translated(focused.pos()));
    int inFrame = 0, elsewhere = 0;
    for (int y = 0; y < with.height(); ++y) {
      for (int x = 0; x < with.width(); ++x) {
        if (with.pixel(x, y) == without.pixel(x, y))
          continue;
        const QPoint p(x, y);
        if (outer.contains(p) && !inner.contains(p))
          ++inFrame;
        else
          ++elsewhere;
      }
    }
    QCOMPARE(elsewhere, 0);
    // All the way round: at least one device pixel of each ring of a logical pixel.
    QVERIFY2(
        inFrame >= (2 * (focused.width() + focused.height()) - 12) * int(std::floor(ratio)),
        qPrintable(QStringLiteral("%1 device pixels of the frame show the focus").arg(inFrame)));
  }

  void marksStandOutInEveryTheme_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("asBefore");  // Every pixel as in the default palette.
    QTest::newRow("default") << QApplication::palette() << true;
    // Dark, as a desktop's dark theme sets it.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    QTest::newRow("dark") << dark << false;
    // High contrast: white on black, with a yellow highlight.
    QPalette high(Qt::white, Qt::black, Qt::white, Qt::white, Qt::white, Qt::white, Qt::white,
                  Qt::black, Qt::black);
    high.setColor(QPalette::Highlight, Qt::yellow);
    high.setColor(QPalette::HighlightedText, Qt::black);
    high.setColor(QPalette::ButtonText, Qt::white);
    QTest::newRow("high contrast") << high << false;
  }
  void marksStandOutInEveryTheme() {
    QFETCH(QPalette, palette);
    QFETCH(bool, asBefore);
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] {
      window_.reset();
      QApplication::setPalette(before);
    });
    window_.reset();
    QApplication::setPalette(palette);
    form_ = std::make_unique<Form1>();
    window_ = std::make_unique<FormWindow>(*form_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    clickColor();
    QCOMPARE(window_->windowTitle(), QString(kResult));
    if (asBefore) {
      verifyResultShown();
      QCOMPARE(PictureBoxWidget::canvas(palette), palette.color(QPalette::Button));
    }
    // Each black mark and each pixel of the red box against every pixel beside it that is
    // neither, measured on the screen.
    auto luminance = [](QRgb c) {
      auto linear = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    auto contrast = [&](QRgb a, QRgb b) {
      const double la = luminance(a), lb = luminance(b);
      return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // Which device pixels are marks, known from where the run draws them, not from their
    // colour: in a theme whose face is black a mark could not be told from it.
    const QImage area = covered(picture2());
    const QImage drawnMarks = testsupport::expectedMarks(QSize(320, 237), Qt::magenta);
    const forms::Scale scale = window_->scale();
    auto mark = [&](QPoint device) {
      const int x = int(forms::unscaled(device.x(), scale));
      const int y = int(forms::unscaled(device.y(), scale));
      if (x >= drawnMarks.width() || y >= drawnMarks.height())
        return false;
      const QRgb c = drawnMarks.pixel(x, y) & 0xFFFFFF;
      return c == 0x000000 || c == 0xFF0000;
    };
    double least = 21;
    int marks = 0;
    for (int y = 0; y < area.height(); ++y) {
      for (int x = 0; x < area.width(); ++x) {
        if (!mark(QPoint(x, y)))
          continue;
        ++marks;
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          const QPoint n = QPoint(x, y) + d;
          if (area.rect().contains(n) && !mark(n))
            least = std::min(least, contrast(area.pixel(x, y), area.pixel(n)));
        }
      }
    }
    QVERIFY(marks > 317);
    QVERIFY2(least >= 3.0, qPrintable(QStringLiteral("a mark stands out by only %1:1").arg(least)));
    // The button's caption follows the theme: its ink has the palette's button text colour.
    const QImage button = color().grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor text = palette.color(QPalette::ButtonText);
    bool inked = false;
    for (int y = 0; y < button.height() && !inked; ++y) {
      for (int x = 0; x < button.width() && !inked; ++x) {
        const QColor c = button.pixelColor(x, y);
        inked = std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) +
                    std::abs(c.blue() - text.blue()) <
                24;
      }
    }
    QVERIFY(inked);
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
                            << "Form1" << int(QAccessible::Window);
    QTest::newRow("Picture1") << "Picture1"
                              << "Picture" << int(QAccessible::Graphic);
    QTest::newRow("color") << "color"
                           << "Fine color" << int(QAccessible::Button);
    QTest::newRow("Picture2") << "Picture2"
                              << "Result" << int(QAccessible::Graphic);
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
    QCOMPARE(int(accessible->role()), role);
    QVERIFY(accessible->state().focusable || control == "Form1");
  }

  void theNotificationHoldsTheResultWithNoScreenReaderActive() {
    // No assistive technology listens here, so no event is sent; the notification is still
    // shown with the result, as one that starts later reads it.
    QVERIFY(!QAccessible::isActive());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window_.get());
    QVERIFY(accessible != nullptr);
    QAccessibleInterface* notice = accessible->child(accessible->childCount() - 1);
    QVERIFY(notice != nullptr);
    QCOMPARE(int(notice->role()), int(QAccessible::Notification));
    QVERIFY(notice->state().invisible);
    for (int clicks = 1; clicks <= 2; ++clicks) {
      clickColor();
      QCOMPARE(notice->text(QAccessible::Name), QString(kResult));
      QVERIFY(!notice->state().invisible);
    }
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
