#pragma once

// The picture box on Qt: a sunken frame, two pixels wide, around an inner area that shows the
// box's backing image. The image is a toolkit image whose pixels the shared picture box draws
// into; the widget repaints from it, so a covered, minimised or restored box shows its drawing
// again. At a factor above 1 the image is shown by nearest neighbour in device pixels, as
// forms/scaling.h says, fractional device pixel ratios included: every device pixel shows
// exactly one pixel of the image, none blended, and nothing of it lands outside the inner
// area. With the focus, the box marks it inside its frame.

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPalette>

#include "forms/description.h"
#include "forms/picture_box.h"
#include "forms/scaling.h"

class QPainter;

namespace forms::qt {

class PictureBoxWidget : public QFrame {
  Q_OBJECT

 public:
  // Builds the widget for the box at its place in the parent, and gives the box its image.
  PictureBoxWidget(PictureBoxCore& box, QWidget* parent);

  PictureBoxCore& box() const { return box_; }
  const QImage& image() const { return image_; }
  Scale scale() const { return scale_; }

  // Puts the box at its place for the layout's factor, on a screen of that device pixel ratio:
  // its rectangle scaled to device pixels and taken back to the toolkit's logical ones. At the
  // screen's own ratio that is the description's rectangle.
  void layOut(Scale scale, qreal ratio);

  // Asks for a repaint of the area of the inner area that drawing calls changed.
  void showChanged(const PixelRect& area);

  // The colour of an inner area where nothing is drawn: the palette's face colour, unless the
  // black marks or the red box would stand out from it by less than 3:1, as in a dark palette.
  // Then it is the light face of the toolkit's default palette, as an image editor keeps its
  // canvas light in a dark theme, so that the picture looks as it does in the default one.
  static QColor canvas(const QPalette& palette);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The box shows the focus inside its frame, in the palette's highlight colour; a change of
  // focus repaints the frame and nothing of the inner area, where the toolkit would repaint the
  // whole box.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Marks the focus, where the box has it, inside the frame.
  void drawFocus(QPainter& painter);

  PictureBoxCore& box_;
  Scale scale_;
  // The backing store, Format_RGB32, the size of the inner area. The shared box writes
  // straight into its pixels, so it is never shared with another QImage.
  QImage image_;
};

}  // namespace forms::qt
