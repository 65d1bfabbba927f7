#pragma once

// Rasterisation of points and lines onto a grid of whole pixels, for the picture-box
// realisations. It knows nothing of the toolkit: the caller passes a function that paints one
// pixel, and only pixels inside the area are passed to it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include "forms/types.h"

namespace forms {

// The pixel column (or row) that a coordinate falls in: the pixel whose square holds it.
// Nothing for NaN. Coordinates far outside any area are clamped, so that the arithmetic of a
// line stays exact; no picture box is near that size.
inline std::optional<std::int64_t> pixelIndex(Single coordinate) {
  if (std::isnan(coordinate))
    return std::nullopt;
  constexpr double kFar = 1 << 30;
  return static_cast<std::int64_t>(std::clamp(std::floor(double{coordinate}), -kFar, kFar));
}

namespace detail {

// n / d rounded to the nearest whole number, halves upwards, for d > 0.
inline std::int64_t divideRounded(std::int64_t n, std::int64_t d) {
  const std::int64_t twice = 2 * n + d;
  const std::int64_t q = twice / (2 * d);
  return (twice % (2 * d) != 0 && twice < 0) ? q - 1 : q;
}

}  // namespace detail

// Paints a solid line, one pixel wide, from (x1, y1) to (x2, y2), both end points included.
// Each step along the longer axis paints the pixel nearest to the ideal line: k steps from the
// first end, the other coordinate moves by k·rise/run rounded, halves upwards. That quotient
// is worked out once, at the first pixel painted, and then carried from step to step with its
// remainder, so that no step divides. A line and its reverse paint the same pixels. Pixels
// outside width × height are skipped.
template <class PaintPixel>
void rasterLine(Single x1, Single y1, Single x2, Single y2, int width, int height,
                PaintPixel&& paint) {
  auto ax = pixelIndex(x1), ay = pixelIndex(y1), bx = pixelIndex(x2), by = pixelIndex(y2);
  if (!ax || !ay || !bx || !by)
    return;
  std::int64_t major0 = *ax, minor0 = *ay, major1 = *bx, minor1 = *by;
  std::int64_t majorLimit = width, minorLimit = height;
  const bool steep = std::llabs(*by - *ay) > std::llabs(*bx - *ax);
  if (steep) {
    std::swap(major0, minor0);
    std::swap(major1, minor1);
    std::swap(majorLimit, minorLimit);
  }
  if (major0 > major1) {
    std::swap(major0, major1);
    std::swap(minor0, minor1);
  }
  const std::int64_t run = major1 - major0;
  const std::int64_t rise = minor1 - minor0;
  const std::int64_t first = std::max<std::int64_t>(major0, 0);
  const std::int64_t last = std::min<std::int64_t>(major1, majorLimit - 1);
  if (first > last)
    return;

  // A line along one axis: the other coordinate stays where it starts, as the stepping below
  // would keep it (its remainder never moves), and every pixel from first to last is painted
  // if that coordinate lies inside the area.
  if (rise == 0) {
    if (minor0 < 0 || minor0 >= minorLimit)
      return;
    const int minor = static_cast<int>(minor0);
    for (std::int64_t major = first; major <= last; ++major) {
      if (steep) {
        paint(minor, static_cast<int>(major));
      } else {
        paint(static_cast<int>(major), minor);
      }
    }
    return;
  }

  // The other coordinate at `first`, and the remainder of its rounding, kept in 0 ≤ remainder
  // < 2·run: the quotient is (2·k·rise + run) / (2·run) rounded down. As |rise| ≤ run, a step
  // of 2·rise moves the remainder past either end at most once. A line of one pixel has run 0
  // and rise 0, and the quotient stays 0.
  const std::int64_t modulus = std::max<std::int64_t>(2 * run, 1);
  std::int64_t minor =
      minor0 + detail::divideRounded((first - major0) * rise, std::max<std::int64_t>(run, 1));
  std::int64_t remainder =
      run == 0 ? 0 : 2 * (first - major0) * rise + run - 2 * run * (minor - minor0);
  const std::int64_t step = 2 * rise;
  for (std::int64_t major = first;; ++major) {
    if (minor >= 0 && minor < minorLimit) {
      if (steep) {
        paint(static_cast<int>(minor), static_cast<int>(major));
      } else {
        paint(static_cast<int>(major), static_cast<int>(minor));
      }
    }
    if (major == last)
      break;
    remainder += step;
    if (remainder >= modulus) {
      remainder -= modulus;
      ++minor;
    } else if (remainder < 0) {
      remainder += modulus;
      --minor;
    }
  }
}

}  // namespace forms
