#pragma once

// The expectations of expected_pixels.h as toolkit images, for the tests of the Qt
// realisation and the end-to-end tests, which compare them with what is drawn on the screen.

#include <QColor>
#include <QImage>
#include <QRect>
#include <optional>

#include "tests/support/expected_pixels.h"

namespace testsupport {

inline QImage toImage(const RgbImage& pixels) {
  QImage image(pixels.width, pixels.height, QImage::Format_RGB32);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x)
      image.setPixel(x, y, 0xFF000000u | pixels.at(x, y));
  }
  return image;
}

// The source picture as an image, pixel for pixel.
inline QImage sourceImage() {
  return toImage(sourcePixels());
}

// Picture2's inner area after one run, in the face colour given.
inline QImage expectedMarks(QSize inner, QColor face) {
  return toImage(expectedMarkPixels(inner.width(), inner.height(), face.rgb()));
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
