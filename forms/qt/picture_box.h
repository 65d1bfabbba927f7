#pragma once

// The picture box: a sunken frame, two pixels wide, around an inner area that keeps what is
// shown in it in a backing image. Drawing calls paint into the image only; the window asks
// for one repaint of its boxes once a handler has run. The widget repaints from the image, so
// a covered, minimised or restored box shows its drawing again. Coordinates are
// pixels of the inner area, (0, 0) at its top left.

#include <QFrame>
#include <QImage>
#include <string>
#include <string_view>

#include "forms/qt/colour.h"
#include "forms/types.h"

namespace forms {

class PictureBoxWidget : public QFrame {
  Q_OBJECT

 public:
  PictureBoxWidget(std::string name, QWidget* parent);

  // Shows the picture unscaled at the inner area's top left. With auto-size on, the box fits
  // its outer size to the picture and the frame.
  void setPicture(QImage picture, bool autoSize);
  // Makes the inner area width × height pixels, filled with the given colour.
  void setInnerSize(QSize size, QColor fill);

  // The forms services of a picture box. Every call returns a status.
  std::string_view name() const { return name_; }
  void addRef() { ++references_; }
  void release() { --references_; }
  int heldReferences() const { return static_cast<int>(references_); }

  Status getScaleWidth(Single& width) const;
  Status getScaleHeight(Single& height) const;

  // The colour at (x, y); -1 outside the inner area.
  FORMS_HOT Status point(Single x, Single y, Colour& colour) const {
    int ix = 0, iy = 0;
    colour = inside(x, y, ix, iy) ? fromQRgb(pixels_[iy * stride_ + ix]) : Colour{-1};
    return kOk;
  }

  // Gives the one pixel at (x, y) the colour; nothing happens outside the inner area.
  FORMS_HOT Status pset(OptionWord option, Single x, Single y, Colour colour) {
    if (option != kPSetPlain) [[unlikely]] {
      return kInvalidArgument;
    }
    int ix = 0, iy = 0;
    if (inside(x, y, ix, iy)) {
      pixels_[iy * stride_ + ix] = toQRgb(colour);
    }
    return kOk;
  }

  // A solid line one pixel wide from (x1, y1) to (x2, y2), both end points painted, clipped
  // to the inner area.
  Status line(OptionWord option, Single x1, Single y1, Single x2, Single y2, Colour colour);

  // Asks for a repaint of the inner area, to show what the drawing calls did to the image.
  void flushDrawing();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Whether (x, y) lies in the inner area, and the pixel it falls in.
  FORMS_HOT bool inside(Single x, Single y, int& ix, int& iy) const {
    // The comparisons are false for NaN. Non-negative coordinates truncate to their pixel.
    if (!(x >= 0.0f && y >= 0.0f && x < width_ && y < height_))
      return false;
    ix = static_cast<int>(x);
    iy = static_cast<int>(y);
    return true;
  }
  void adoptImage(QImage image);

  std::string name_;
  // A long, not an int: the pixels are unsigned ints, and a count of the same size could
  // alias them, which would keep the optimiser from folding a reference taken and given back
  // around a pixel read.
  long references_ = 0;

  // The backing store, Format_RGB32, the size of the inner area. The drawing calls write
  // straight into it through pixels_, so it is never shared with another QImage.
  QImage image_;
  // A direct view of image_'s pixels; image_ is never shared, so they stay put.
  QRgb* pixels_ = nullptr;
  qsizetype stride_ = 0;
  float width_ = 0, height_ = 0;
};

}  // namespace forms
