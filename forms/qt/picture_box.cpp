#include "forms/qt/picture_box.h"

#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "forms/qt/text.h"

namespace forms::qt {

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
             palette().color(QPalette::Button).rgb());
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
}

void PictureBoxWidget::focusOutEvent(QFocusEvent* event) {
  event->accept();
}

void PictureBoxWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect inner = contentsRect();
  const QRect target = event->rect() & inner;
  const bool withFrame = event->rect() != target;
  const QTransform toDevice = painter.deviceTransform();
  if (scale_.isOne() && toDevice.type() <= QTransform::TxTranslate) {
    if (withFrame)
      drawFrame(&painter);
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
    painter.fillRect(QRect(touchedFrom, touchedTo - QPoint(1, 1)),
                     palette().color(QPalette::Button));
    painter.setWorldTransform(QTransform());
    drawFrame(&painter);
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
             shown.bytesPerLine() / static_cast<qsizetype>(sizeof(Pixel)),
             palette().color(QPalette::Button).rgb());
  painter.setWorldTransform(toDevice.inverted());
  painter.drawImage(QPoint(left, top), shown);
}

}  // namespace forms::qt
