#pragma once

// How a window, laid out in pixels of the description, comes to a display of any scale. Every
// realisation places its window by this one rule; it knows nothing of any toolkit.
//
// - The factor is the display's true scale, fractions included (DPI / 96, or the toolkit's
//   device pixel ratio). Where the whole window, frame and title bar included, would not fit
//   the work area at that factor, it is the largest factor at which it does, and never below 1.
// - A position or a size scales to the nearest whole device pixel, halves rounded up; the
//   origin and the size of a rectangle scale each on its own, so that a box of 320 pixels is
//   round(320 × factor) device pixels wide wherever it lies. The inner area of a picture box
//   is the exception: it is ceil(size × factor) device pixels, the fewest that show every pixel
//   of its picture.
// - Where the fixed position would put any part of the window outside the work area, the
//   window moves just enough to lie inside it. A window too large for the work area even at a
//   factor of 1 is cut to it, as a window made smaller by hand is.
// - A picture is drawn by nearest neighbour: device pixel (u, v) of an inner area shows the
//   picture's pixel (floor(u / factor), floor(v / factor)), so every device pixel shows the
//   colour of exactly one picture pixel.
//
// The factor is held as a fraction of whole numbers, so that all of this is exact and the
// same on every platform, and 64-bit, so that no DPI that a system can report overflows it.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <numeric>

#include "forms/colour.h"
#include "forms/description.h"

namespace forms {

class Scale {
 public:
  // A factor of 1.
  constexpr Scale() = default;
  // numerator / denominator, in lowest terms. A factor below 1, or a part that is not
  // positive, is 1. A factor beyond 65536 counts as 65536: no window fits a work area at such a
  // factor, so the placement is the same, and every product of a position and a factor stays
  // well inside 64 bits.
  constexpr Scale(std::int64_t numerator, std::int64_t denominator) {
    if (numerator <= 0 || denominator <= 0 || numerator < denominator)
      return;
    const std::int64_t common = std::gcd(numerator, denominator);
    numerator_ = numerator / common;
    denominator_ = denominator / common;
    if (numerator_ / denominator_ >= kLargestFactor) {
      numerator_ = kLargestFactor;
      denominator_ = 1;
    }
  }

  static constexpr int kBaseDpi = 96;
  static constexpr std::int64_t kLargestFactor = std::int64_t{1} << 16;
  // The scale of a display of that many dots per inch: DPI / 96.
  static constexpr Scale ofDpi(std::int64_t dpi) { return Scale(dpi, kBaseDpi); }
  // The scale of a toolkit's device pixel ratio, to 1/960: near enough to any ratio that a
  // toolkit reports (1.25, 1.5, 1.75, ...) to be exactly it.
  static Scale ofRatio(double ratio);

  constexpr std::int64_t numerator() const { return numerator_; }
  constexpr std::int64_t denominator() const { return denominator_; }
  double value() const {
    return static_cast<double>(numerator_) / static_cast<double>(denominator_);
  }
  constexpr bool isOne() const { return numerator_ == denominator_; }
  // The DPI at which a display has this scale, to the nearest whole number.
  std::int64_t dpi() const;

  // Factors compare by their value: 2/1 is 192/96.
  friend std::strong_ordering operator<=>(const Scale& a, const Scale& b);
  friend bool operator==(const Scale& a, const Scale& b) { return (a <=> b) == 0; }

 private:
  std::int64_t numerator_ = 1;
  std::int64_t denominator_ = 1;
};

// A position or a length at the scale: the nearest whole device pixel, halves rounded up.
std::int64_t scaled(std::int64_t pixels, Scale scale);
// A rectangle at the scale: its origin and its size each scaled.
PixelRect scaled(const PixelRect& rect, Scale scale);
// The pixel of a picture that device pixel `device` of its inner area shows:
// floor(device / scale).
std::int64_t unscaled(std::int64_t device, Scale scale);
// The first device pixel that shows the picture's pixel `pixel`: ceil(pixel × scale). Pixels
// from a to b of the picture are shown by the device pixels from firstShowing(a) up to
// firstShowing(b); a picture of n pixels takes firstShowing(n) device pixels.
std::int64_t firstShowing(std::int64_t pixel, Scale scale);

// How far a window's frame reaches beyond its client area on each side, in device pixels: the
// borders, and at the top the title bar as well.
struct FrameExtents {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const FrameExtents&) const = default;
};

// Where a window goes, and at what factor.
struct WindowPlacement {
  Scale scale;
  PixelRect client;  // Device pixels on the screen.
  bool operator==(const WindowPlacement&) const = default;
};

// Places a window whose client area the description puts at `client` (pixels at a scale of
// 1, on the screen), on a display of scale `display` whose work area is `workArea` (device
// pixels), with a frame of `frame` around it.
WindowPlacement placeWindow(const PixelRect& client, Scale display, const FrameExtents& frame,
                            const PixelRect& workArea);

// The largest factor up to `fitted`, and never below 1, at which a client area of `width` ×
// `height` pixels is a whole number of a toolkit's logical pixels in both directions, each
// logical pixel `ratio` device pixels: at which scaled(width, factor) is scaled(n, ratio) for a
// whole n, and so is scaled(height, factor). A toolkit that places its windows in logical pixels
// can give such a window exactly the rule's size. Where no such factor exists, `fitted`.
Scale expressibleFactor(int width, int height, Scale fitted, Scale ratio);

// The client area moved just enough for the whole window, frame included, to lie inside the
// work area; a window larger than the work area keeps its top left corner inside.
PixelRect keptInside(const PixelRect& client, const FrameExtents& frame, const PixelRect& workArea);

// A view of 32-bit pixels, row after row, `stride` pixels apart.
struct PixelView {
  const Pixel* pixels;
  std::ptrdiff_t stride;
  int width, height;
};

// Fills `target` (rows `targetStride` pixels apart) with the part `area` of the picture as
// the scale shows it: device pixel (u, v) of the inner area, for u and v in `area`, takes the
// picture's pixel (floor(u / scale), floor(v / scale)). Device pixels beyond the picture's last
// one take `beyond`.
void drawScaled(const PixelView& picture, Scale scale, const PixelRect& area, Pixel* target,
                std::ptrdiff_t targetStride, Pixel beyond);

}  // namespace forms
