#pragma once

// What the picture boxes must show, worked out here from the bitmap and the rules of the
// detection, independently of the program's code and of any toolkit: Picture1 shows the source
// picture, and Picture2 after a run shows the marks and the box around the red samples.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "assets/picture.h"
#include "tests/support/bitmap.h"

namespace testsupport {

// An image of 0x00RRGGBB pixels, row by row from the top.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  RgbImage() = default;
  RgbImage(int w, int h, std::uint32_t fill)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill & 0xFFFFFFu) {}

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  void set(int x, int y, std::uint32_t rgb) {
    pixels[static_cast<std::size_t>(y) * width + x] = rgb & 0xFFFFFFu;
  }
};

inline constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000;

inline const Bitmap& sourcePicture() {
  static const Bitmap picture(assets::sourcePictureBmp());
  return picture;
}

// The source picture, pixel for pixel.
inline RgbImage sourcePixels() {
  const Bitmap& bmp = sourcePicture();
  RgbImage image(bmp.width(), bmp.height(), 0);
  for (int y = 0; y < bmp.height(); ++y) {
    for (int x = 0; x < bmp.width(); ++x) {
      const Rgb c = bmp.at(x, y);
      image.set(x, y, static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b));
    }
  }
  return image;
}

// Picture2's inner area after one run: the face colour, a black or white dot at every sample
// that falls inside it, and the red box around the red samples, corners included.
inline RgbImage expectedMarkPixels(int width, int height, std::uint32_t face) {
  RgbImage image(width, height, face);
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
      if (image.contains(x, y))
        image.set(x, y, red ? kBlack : kWhite);
    }
  }
  for (int x = left; x <= right; ++x) {
    image.set(x, top, kRed);
    image.set(x, bottom, kRed);
  }
  for (int y = top; y <= bottom; ++y) {
    image.set(left, y, kRed);
    image.set(right, y, kRed);
  }
  return image;
}

// The first pixel at which two images differ, or nothing; (-1, -1) if their sizes differ.
inline std::optional<std::pair<int, int>> firstDifference(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height)
    return std::pair(-1, -1);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.at(x, y) != b.at(x, y))
        return std::pair(x, y);
    }
  }
  return std::nullopt;
}

}  // namespace testsupport
