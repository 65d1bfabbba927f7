#include "forms/qt/picture_box.h"

#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>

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

  const PixelRect outer = toPixels(description.rect);
  const PixelSize inner = box.innerSize(kFrameWidth);
  setGeometry(outer.left, outer.top, inner.width + 2 * kFrameWidth, inner.height + 2 * kFrameWidth);
  image_ = QImage(inner.width, inner.height, QImage::Format_RGB32);
  // bits() detaches once here; image_ is never copied afterwards, so the pixels stay put.
  box.attach(reinterpret_cast<Pixel*>(image_.bits()),
             image_.bytesPerLine() / static_cast<qsizetype>(sizeof(Pixel)), inner,
             palette().color(QPalette::Button).rgb());
}

void PictureBoxWidget::showChanged(const PixelRect& area) {
  update(QRect(area.left, area.top, area.width, area.height).translated(contentsRect().topLeft()));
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
  // Only the part of the image that needs it is copied; drawn at the display's pixel ratio,
  // the image is scaled without smoothing, so its pixels stay sharp.
  const QRect target = event->rect() & inner;
  if (!target.isEmpty()) {
    painter.drawImage(target, image_, target.translated(-inner.topLeft()));
  }
  if (event->rect() != target)
    drawFrame(&painter);
}

}  // namespace forms::qt
