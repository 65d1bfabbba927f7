#pragma once

// What Picture2 must show after a run over the source picture, worked out here from the
// bitmap and the rules of the detection, independently of the program's code.

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <optional>

#include "assets/picture.h"
#include "tests/support/bitmap.h"

namespace testsupport {

inline const Bitmap& sourcePicture() {
  static const Bitmap picture(assets::sourcePictureBmp());
  return picture;
}

// The source picture as an image, pixel for pixel.
inline QImage sourceImage() {
  const Bitmap& bmp = sourcePicture();
  QImage image(bmp.width(), bmp.height(), QImage::Format_RGB32);
  for (int y = 0; y < bmp.height(); ++y) {
    for (int x = 0; x < bmp.width(); ++x) {
      const Rgb c = bmp.at(x, y);
      image.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  }
  return image;
}

// Picture2's inner area after one run: the face colour, a black or white dot at every sample
// that falls inside it, and the red box around the red samples, corners included.
inline QImage expectedMarks(QSize inner, QColor face) {
  QImage image(inner, QImage::Format_RGB32);
  image.fill(face);
  const Bitmap& bmp = sourcePicture();
  int left = bmp.width(), right = 0, top = bmp.height(), bottom = 0;
  for (int y = 1; y <= bmp.height() - 1; y += 3) {
    for (int x = 1; x <= bmp.width() - 1; x += 3) {
      const Rgb c = bmp.at(x, y);
      const bool red = c.r > 200 && c.g < 50 && c.b < 50;
      if (red) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
      if (image.rect().contains(x, y))
        image.setPixel(x, y, red ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  }
  for (int x = left; x <= right; ++x) {
    image.setPixel(x, top, qRgb(255, 0, 0));
    image.setPixel(x, bottom, qRgb(255, 0, 0));
  }
  for (int y = top; y <= bottom; ++y) {
    image.setPixel(left, y, qRgb(255, 0, 0));
    image.setPixel(right, y, qRgb(255, 0, 0));
  }
  return image;
}

// The first pixel at which two images of the same size differ, or nothing.
inline std::optional<QPoint> firstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size())
    return QPoint(-1, -1);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
        return QPoint(x, y);
    }
  }
  return std::nullopt;
}

}  // namespace testsupport
