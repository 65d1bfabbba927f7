#pragma once

// The floor of a click: the least work that gives the same result as a run of the detection,
// with no forms layer and no checks. The picture's rows are read at the same grid, the same
// marks and lines are written into an image of the same size, and the same title is
// formatted. Every click benchmark, of every realisation, times its click against this.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace bench {

// 32-bit pixels, 0xAARRGGBB, rows `stride` pixels apart: the picture (320 × 240) and the
// image that the marks go into (320 × 237).
struct FloorImages {
  const std::uint32_t* picture;
  std::ptrdiff_t pictureStride;
  std::uint32_t* marks;
  std::ptrdiff_t marksStride;
};

inline void runFloor(const FloorImages& images, std::string& title) {
  int minx = 320, miny = 240, maxx = 0, maxy = 0;
  std::uint32_t* const marks = images.marks;
  const std::ptrdiff_t stride = images.marksStride;
  for (int y = 1; y <= 239; y += 3) {
    const std::uint32_t* row = images.picture + y * images.pictureStride;
    for (int x = 1; x <= 319; x += 3) {
      const std::uint32_t c = row[x];
      const bool red = ((c >> 16) & 255) > 200 && ((c >> 8) & 255) < 50 && (c & 255) < 50;
      if (red) {
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
      }
      if (y < 237)
        marks[y * stride + x] = red ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
  for (int x = minx; x <= maxx; ++x) {
    marks[miny * stride + x] = 0xFFFF0000u;
    marks[maxy * stride + x] = 0xFFFF0000u;
  }
  for (int y = miny; y <= maxy; ++y) {
    marks[y * stride + minx] = 0xFFFF0000u;
    marks[y * stride + maxx] = 0xFFFF0000u;
  }
  char text[64];
  std::snprintf(text, sizeof text, "Minx=%d Maxx=%d Miny=%d Maxy=%d", minx, maxx, miny, maxy);
  title = text;
}

}  // namespace bench
