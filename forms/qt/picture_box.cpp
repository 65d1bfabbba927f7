#include "forms/qt/picture_box.h"

#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "forms/qt/text.h"

namespace forms::qt {

namespace {

// The relative luminance of a colour, as the Web Content Accessibility Guidelines define it.
double luminance(QColor colour) {
  auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
         0.0722 * linear(colour.blueF());
}

double contrast(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast that the black marks and the red box need against what lies around them, as
// the guidelines ask of graphics (WCAG 1.4.11).
constexpr double kLeastContrast = 3.0;
// The light canvas of a dark palette: the face colour of the toolkit's default light one.
constexpr QRgb kLightCanvas = 0xFFEFEFEF;

}  // namespace

QColor PictureBoxWidget::canvas(const QPalette& palette) {
  const QColor face = palette.color(QPalette::Button);
  if (contrast(face, Qt::black) >= kLeastContrast && contrast(face, Qt::red) >= kLeastContrast)
    return face;
  return QColor::fromRgb(kLightCanvas);
}

PictureBoxWidget::PictureBoxWidget(PictureBoxCore& box, QWidget* parent)
    : QFrame(parent), box_(box) {
  const ControlDescription& description = box.description();
  setObjectName(qstring(description.name));
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  // Every pixel of the inner area is painted from the image.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The standard sunken window panel is as wide as the platform's frame on every side.
  Q_ASSERT(frameWidth() == kFrameWidth);

  const PixelSize inner = box.innerSize(kFrameWidth);
  layOut(Scale(), 1.0);
  image_ = QImage(inner.width, inner.height, QImage::Format_RGB32);
  // bits() detaches once here; image_ is never copied afterwards, so the pixels stay put.
  box.attach(reinterpret_cast<Pixel*>(image_.bits()),
             image_.bytesPerLine() / static_cast<qsizetype>(sizeof(Pixel)), inner,
             canvas(palette()).rgb());
}

void PictureBoxWidget::layOut(Scale scale, qreal ratio) {
  scale_ = scale;
  // The device pixels of the layout at the factor, in the toolkit's logical pixels. The size of
  // the inner area is rounded up, so that it is never smaller than the picture at the factor; what
  // it has beyond shows the face colour. At the screen's own ratio both are the description's.
  auto logical = [ratio, scale](int pixels) {
    return static_cast<int>(std::lround(static_cast<double>(forms::scaled(pixels, scale)) / ratio));
  };
  auto covering = [ratio, scale](int pixels) {
    return static_cast<int>(std::ceil(pixels * scale.value() / ratio - 1e-9));
  };
  const PixelRect outer = toPixels(box_.description().rect);
  const PixelSize inner = box_.innerSize(kFrameWidth);
  // The inner area lands where the layout puts it, and the frame, two logical pixels wide,
  // goes around it.
  setGeometry(logical(outer.left + kFrameWidth) - kFrameWidth,
              logical(outer.top + kFrameWidth) - kFrameWidth,
              covering(inner.width) + 2 * kFrameWidth, covering(inner.height) + 2 * kFrameWidth);
  update();
}

void PictureBoxWidget::showChanged(const PixelRect& area) {
  if (scale_.isOne() && devicePixelRatioF() == 1.0) {
    update(
        QRect(area.left, area.top, area.width, area.height).translated(contentsRect().topLeft()));
    return;
  }
  // The logical pixels that cover the device pixels showing the changed pixels.
  const qreal ratio = devicePixelRatioF();
  auto logical = [this, ratio](int pixel, bool up) {
    const double device = static_cast<double>(forms::firstShowing(pixel, scale_)) / ratio;
    return static_cast<int>(up ? std::ceil(device) : std::floor(device));
  };
  const int left = logical(area.left, false), top = logical(area.top, false);
  const int right = logical(area.left + area.width, true);
  const int bottom = logical(area.top + area.height, true);
  update(QRect(left, top, right - left, bottom - top).translated(contentsRect().topLeft()));
}

void PictureBoxWidget::focusInEvent(QFocusEvent* event) {
  event->accept();
  update(QRegion(rect()) - QRegion(contentsRect()));
}

void PictureBoxWidget::focusOutEvent(QFocusEvent* event) {
  event->accept();
  update(QRegion(rect()) - QRegion(contentsRect()));
}

void PictureBoxWidget::drawFocus(QPainter& painter) {
  if (!hasFocus())
    return;
  // The inner one of the frame's two rings of logical pixels, in the palette's highlight.
  const QRect ring = rect().adjusted(1, 1, -1, -1);
  const QColor highlight = palette().color(QPalette::Highlight);
  painter.fillRect(QRect(ring.left(), ring.top(), ring.width(), 1), highlight);
  painter.fillRect(QRect(ring.left(), ring.bottom(), ring.width(), 1), highlight);
  painter.fillRect(QRect(ring.left(), ring.top() + 1, 1, ring.height() - 2), highlight);
  painter.fillRect(QRect(ring.right(), ring.top() + 1, 1, ring.height() - 2), highlight);
}

void PictureBoxWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect inner = contentsRect();
  const QRect target = event->region().intersected(inner).boundingRect();
  const bool withFrame = !inner.contains(event->rect());
  const QTransform toDevice = painter.deviceTransform();
  if (scale_.isOne() && toDevice.type() <= QTransform::TxTranslate) {
    if (withFrame) {
      drawFrame(&painter);
      drawFocus(painter);
    }
    if (target.isEmpty())
      return;
    // Only the part of the image that needs it is copied, pixel for pixel.
    painter.drawImage(target, image_, target.translated(-inner.topLeft()));
    return;
  }
  const QPointF origin = toDevice.map(QPointF(inner.topLeft()));
  const QPointF end = toDevice.map(QPointF(inner.bottomRight() + QPoint(1, 1)));
  if (withFrame) {
    // Scaled, the frame's lines are thinner than the frame, and at a fractional ratio the inner
    // area's edges fall inside device pixels that the picture does not take. So the box is the
    // window's background colour first, as a frame without a box over it lets show through,
    // every device pixel that the inner area touches is the face colour, and the frame is drawn
    // over both: no pixel keeps what was there before.
    painter.fillRect(rect(), palette().color(backgroundRole()));
    const QTransform fromDevice = toDevice.inverted();
    painter.setWorldTransform(fromDevice);
    const QPoint touchedFrom(static_cast<int>(std::floor(origin.x())),
                             static_cast<int>(std::floor(origin.y())));
    const QPoint touchedTo(static_cast<int>(std::ceil(end.x())),
                           static_cast<int>(std::ceil(end.y())));
    painter.fillRect(QRect(touchedFrom, touchedTo - QPoint(1, 1)), canvas(palette()));
    painter.setWorldTransform(QTransform());
    drawFrame(&painter);
    drawFocus(painter);
  }
  if (target.isEmpty())
    return;
  // In device pixels: those whose centres lie in the inner area show the image, each the
  // colour of the one pixel that the scaling rule gives it, and the result is copied unchanged.
  auto firstPixel = [](double edge) { return static_cast<int>(std::ceil(edge - 0.5)); };
  const QPointF from = toDevice.map(QPointF(target.topLeft()));
  const QPointF to = toDevice.map(QPointF(target.bottomRight() + QPoint(1, 1)));
  const int originX = firstPixel(origin.x()), originY = firstPixel(origin.y());
  const int left = firstPixel(from.x()), top = firstPixel(from.y());
  const int width = firstPixel(to.x()) - left, height = firstPixel(to.y()) - top;
  if (width <= 0 || height <= 0)
    return;
  QImage shown(width, height, QImage::Format_RGB32);
  const auto* pixels = reinterpret_cast<const Pixel*>(image_.constBits());
  drawScaled(PixelView{pixels, image_.bytesPerLine() / static_cast<qsizetype>(sizeof(Pixel)),
                       image_.width(), image_.height()},
             scale_, PixelRect{left - originX, top - originY, width, height},
             reinterpret_cast<Pixel*>(shown.bits()),
             shown.bytesPerLine() / static_cast<qsizetype>(sizeof(Pixel)), canvas(palette()).rgb());
  painter.setWorldTransform(toDevice.inverted());
  painter.drawImage(QPoint(left, top), shown);
}

}  // namespace forms::qt
