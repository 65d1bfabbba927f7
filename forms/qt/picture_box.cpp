#include "forms/qt/picture_box.h"

#include <QPaintEvent>
#include <QPainter>
#include <utility>

#include "forms/raster.h"

namespace forms {

namespace {
// The standard sunken window panel is two pixels wide on every side.
constexpr int kFrameWidth = 2;
}  // namespace

PictureBoxWidget::PictureBoxWidget(std::string name, QWidget* parent)
    : QFrame(parent), name_(std::move(name)) {
  setObjectName(QString::fromStdString(name_));
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  // Every pixel of the inner area is painted from the image.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Q_ASSERT(frameWidth() == kFrameWidth);
}

void PictureBoxWidget::adoptImage(QImage image) {
  image_ = std::move(image);
  // bits() detaches once here; image_ is never copied afterwards, so the pointer stays valid.
  pixels_ = reinterpret_cast<QRgb*>(image_.bits());
  stride_ = image_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  width_ = static_cast<float>(image_.width());
  height_ = static_cast<float>(image_.height());
}

void PictureBoxWidget::setPicture(QImage picture, bool autoSize) {
  if (autoSize) {
    resize(picture.width() + 2 * kFrameWidth, picture.height() + 2 * kFrameWidth);
  }
  const QSize inner = contentsRect().size();
  if (picture.size() == inner && picture.format() == QImage::Format_RGB32) {
    // The picture fills the inner area exactly (as it does with auto-size): it becomes the
    // backing image itself, without a second copy painted at start-up.
    adoptImage(std::move(picture));
  } else {
    QImage shown(inner, QImage::Format_RGB32);
    shown.fill(palette().color(QPalette::Button));
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture);
    painter.end();
    adoptImage(std::move(shown));
  }
  update();
}

void PictureBoxWidget::setInnerSize(QSize size, QColor fill) {
  resize(size.width() + 2 * kFrameWidth, size.height() + 2 * kFrameWidth);
  QImage blank(size, QImage::Format_RGB32);
  blank.fill(fill);
  adoptImage(std::move(blank));
  update();
}

Status PictureBoxWidget::getScaleWidth(Single& width) const {
  width = width_;
  return kOk;
}

Status PictureBoxWidget::getScaleHeight(Single& height) const {
  height = height_;
  return kOk;
}

Status PictureBoxWidget::line(OptionWord option, Single x1, Single y1, Single x2, Single y2,
                              Colour colour) {
  if (option != kLinePlain)
    return kInvalidArgument;
  const QRgb rgb = toQRgb(colour);
  rasterLine(x1, y1, x2, y2, image_.width(), image_.height(),
             [&](int x, int y) { pixels_[y * stride_ + x] = rgb; });
  return kOk;
}

void PictureBoxWidget::flushDrawing() {
  update(contentsRect());
}

void PictureBoxWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect inner = contentsRect();
  // Only the part of the image that needs it is copied; drawn at the display's pixel ratio,
  // the image is scaled without smoothing, so its pixels stay sharp.
  const QRect target = event->rect() & inner;
  if (!target.isEmpty()) {
    painter.drawImage(target, image_, target.translated(-inner.topLeft()));
  }
  drawFrame(&painter);
}

}  // namespace forms
