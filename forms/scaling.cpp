#include "forms/scaling.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace forms {

namespace {

// Whole-number division that rounds towards minus infinity, for positions left of or above the
// origin as well.
constexpr std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The largest factor, up to `limit`, at which `length` pixels take no more than `room` device
// pixels; never below 1.
Scale fitting(int length, std::int64_t room, Scale limit) {
  if (length <= 0 || scaled(length, limit) <= room)
    return limit;
  return std::min(limit, Scale(room, length));
}

}  // namespace

Scale Scale::ofRatio(double ratio) {
  constexpr int kSteps = 960;
  if (!std::isfinite(ratio) || ratio <= 1.0)
    return {};
  if (ratio >= static_cast<double>(kLargestFactor))
    return Scale(kLargestFactor, 1);
  return Scale(std::llround(ratio * kSteps), kSteps);
}

std::int64_t Scale::dpi() const {
  return scaled(kBaseDpi, *this);
}

std::strong_ordering operator<=>(const Scale& a, const Scale& b) {
  return a.numerator_ * b.denominator_ <=> b.numerator_ * a.denominator_;
}

std::int64_t scaled(std::int64_t pixels, Scale scale) {
  return floorDivide(2 * pixels * scale.numerator() + scale.denominator(), 2 * scale.denominator());
}

PixelRect scaled(const PixelRect& rect, Scale scale) {
  return {static_cast<int>(scaled(rect.left, scale)), static_cast<int>(scaled(rect.top, scale)),
          static_cast<int>(scaled(rect.width, scale)),
          static_cast<int>(scaled(rect.height, scale))};
}

std::int64_t unscaled(std::int64_t device, Scale scale) {
  return floorDivide(device * scale.denominator(), scale.numerator());
}

std::int64_t firstShowing(std::int64_t pixel, Scale scale) {
  return -floorDivide(-pixel * scale.numerator(), scale.denominator());
}

namespace {

// A frame that a system reports as reaching inwards counts as none.
struct Frame {
  std::int64_t left, top, right, bottom;
  explicit Frame(const FrameExtents& f)
      : left(std::max(f.left, 0)),
        top(std::max(f.top, 0)),
        right(std::max(f.right, 0)),
        bottom(std::max(f.bottom, 0)) {}
};

PixelRect inside(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                 const Frame& frame, const PixelRect& workArea) {
  // First the right and bottom edges come in, then the left and top ones, so that of a window
  // too large for the work area the title bar stays inside.
  const std::int64_t workRight = std::int64_t{workArea.left} + workArea.width;
  const std::int64_t workBottom = std::int64_t{workArea.top} + workArea.height;
  x -= std::max<std::int64_t>(0, x + width + frame.right - workRight);
  y -= std::max<std::int64_t>(0, y + height + frame.bottom - workBottom);
  x += std::max<std::int64_t>(0, workArea.left - (x - frame.left));
  y += std::max<std::int64_t>(0, workArea.top - (y - frame.top));
  return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
          static_cast<int>(height)};
}

}  // namespace

PixelRect keptInside(const PixelRect& client, const FrameExtents& frame,
                     const PixelRect& workArea) {
  return inside(client.left, client.top, client.width, client.height, Frame(frame), workArea);
}

WindowPlacement placeWindow(const PixelRect& client, Scale display, const FrameExtents& frame,
                            const PixelRect& workArea) {
  const Frame f(frame);
  const std::int64_t roomX = std::int64_t{workArea.width} - f.left - f.right;
  const std::int64_t roomY = std::int64_t{workArea.height} - f.top - f.bottom;
  Scale scale = fitting(client.width, roomX, display);
  scale = fitting(client.height, roomY, scale);
  // A window too large for the work area even at a factor of 1 is cut to it, as a window made
  // smaller by hand is.
  const std::int64_t width =
      std::min(scaled(client.width, scale), std::max<std::int64_t>(roomX, 0));
  const std::int64_t height =
      std::min(scaled(client.height, scale), std::max<std::int64_t>(roomY, 0));
  return {scale, inside(scaled(client.left, scale), scaled(client.top, scale), width, height, f,
                        workArea)};
}

namespace {

// Whether `device` device pixels are a whole number of logical pixels of `ratio` device pixels.
bool expressible(std::int64_t device, Scale ratio) {
  const std::int64_t below = unscaled(device, ratio);
  return scaled(below, ratio) == device || scaled(below + 1, ratio) == device;
}

}  // namespace

Scale expressibleFactor(int width, int height, Scale fitted, Scale ratio) {
  if (width <= 0 || height <= 0)
    return fitted;
  // The scaled sizes change only at the factors at which a length takes one device pixel more:
  // scaled(length, factor) is d from (2d - 1) / (2 × length) on. Those factors up to `fitted`,
  // and `fitted` itself, are tried from the largest down.
  std::vector<Scale> candidates{fitted};
  for (const std::int64_t length : {std::int64_t{width}, std::int64_t{height}}) {
    for (std::int64_t d = scaled(length, fitted); d > length; --d) {
      const Scale from(2 * d - 1, 2 * length);
      if (from < fitted)
        candidates.push_back(from);
    }
  }
  candidates.emplace_back();
  std::sort(candidates.begin(), candidates.end(), std::greater<>());
  for (const Scale& factor : candidates) {
    if (expressible(scaled(width, factor), ratio) && expressible(scaled(height, factor), ratio))
      return factor;
  }
  return fitted;
}

void drawScaled(const PixelView& picture, Scale scale, const PixelRect& area, Pixel* target,
                std::ptrdiff_t targetStride, Pixel beyond) {
  if (area.width <= 0 || area.height <= 0)
    return;
  // The picture's column of each device column of the area, or -1 beyond its last one.
  std::vector<int> columns(static_cast<std::size_t>(area.width));
  for (int i = 0; i < area.width; ++i) {
    const std::int64_t x = area.left + i >= 0 ? unscaled(area.left + i, scale) : -1;
    columns[static_cast<std::size_t>(i)] = x < picture.width ? static_cast<int>(x) : -1;
  }
  for (int j = 0; j < area.height; ++j) {
    const int v = area.top + j;
    const std::int64_t y = v >= 0 ? unscaled(v, scale) : -1;
    Pixel* out = target + j * targetStride;
    if (y < 0 || y >= picture.height) {
      std::fill(out, out + area.width, beyond);
      continue;
    }
    const Pixel* row = picture.pixels + y * picture.stride;
    for (int i = 0; i < area.width; ++i) {
      const int x = columns[static_cast<std::size_t>(i)];
      out[i] = x >= 0 ? row[x] : beyond;
    }
  }
}

}  // namespace forms
