#pragma once

// A small rasteriser for drawings made of convex polygons on a square grid, such as the
// program icon. It fills a polygon and draws its outline on a square canvas of palette
// indices, at any size, without smoothing: every pixel takes one index or stays transparent.
//
// The rules are chosen so that the result depends on integers only, and so comes out the same
// on every machine:
//   - A pixel belongs to a polygon when its centre lies inside the polygon. A centre that lies
//     exactly on an edge belongs to the polygon only if that is a left edge, or a horizontal
//     top edge, so that two polygons that share an edge never both take a pixel and a corner
//     never takes a lone pixel. The test is exact: the centre and the corners are compared in
//     integer units of 1 / (2 × size) of a grid unit.
//   - The outline lies inside the polygon: it is made of the polygon's pixels that have a pixel
//     outside the polygon within the outline's width (in pixels, measured between centres). One
//     pixel wide, these are the pixels with a neighbour above, below, left or right outside.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace assets {

// A corner of a polygon, in grid units.
struct GridPoint {
  int x;
  int y;
};

class IndexCanvas {
 public:
  static constexpr int kTransparent = -1;

  // A canvas of size × size pixels, all transparent, showing a grid of gridUnits × gridUnits.
  IndexCanvas(int size, int gridUnits) : size_(size), grid_(gridUnits) {
    if (size <= 0 || gridUnits <= 0)
      throw std::invalid_argument("a canvas needs a positive size and grid");
    pixels_.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), kTransparent);
  }

  int size() const { return size_; }
  int at(int x, int y) const { return pixels_[index(x, y)]; }
  const std::vector<int>& pixels() const { return pixels_; }

  // Sets every pixel of the convex polygon to the palette index.
  void fill(std::span<const GridPoint> polygon, int paletteIndex) {
    forEachPixelInside(polygon, [&](int x, int y) { pixels_[index(x, y)] = paletteIndex; });
  }

  // Draws the outline of the convex polygon, widthInPixels wide, inside its edge.
  void outline(std::span<const GridPoint> polygon, int widthInPixels, int paletteIndex) {
    if (widthInPixels <= 0)
      throw std::invalid_argument("an outline needs a positive width");
    const int w = widthInPixels;
    // Which pixels belong to the polygon, on the canvas and in a margin w wide around it.
    const int span = size_ + 2 * w;
    std::vector<bool> inside(static_cast<std::size_t>(span) * static_cast<std::size_t>(span));
    for (int y = -w; y < size_ + w; ++y) {
      for (int x = -w; x < size_ + w; ++x)
        inside[static_cast<std::size_t>(y + w) * span + (x + w)] = contains(polygon, x, y);
    }
    auto belongs = [&](int x, int y) {
      return inside[static_cast<std::size_t>(y + w) * span + (x + w)];
    };
    for (int y = 0; y < size_; ++y) {
      for (int x = 0; x < size_; ++x) {
        if (!belongs(x, y))
          continue;
        bool nearEdge = false;
        for (int dy = -w; dy <= w && !nearEdge; ++dy) {
          for (int dx = -w; dx <= w && !nearEdge; ++dx)
            nearEdge = dx * dx + dy * dy <= w * w && !belongs(x + dx, y + dy);
        }
        if (nearEdge)
          pixels_[index(x, y)] = paletteIndex;
      }
    }
  }

 private:
  std::size_t index(int x, int y) const {
    if (x < 0 || y < 0 || x >= size_ || y >= size_)
      throw std::out_of_range("pixel outside the canvas");
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(size_) +
           static_cast<std::size_t>(x);
  }

  // Calls visit(x, y) for every pixel of the canvas that belongs to the polygon.
  template <typename Visit>
  void forEachPixelInside(std::span<const GridPoint> polygon, Visit visit) const {
    for (int y = 0; y < size_; ++y) {
      for (int x = 0; x < size_; ++x) {
        if (contains(polygon, x, y))
          visit(x, y);
      }
    }
  }

  // Whether pixel (x, y), on the canvas or beyond it, belongs to the polygon: whether its
  // centre lies inside, or on a left or top edge.
  bool contains(std::span<const GridPoint> polygon, int x, int y) const {
    if (polygon.size() < 3)
      throw std::invalid_argument("a polygon needs three corners");
    // In units of 1 / (2 × size) of a grid unit, pixel (x, y) has its centre at
    // ((2x + 1) × grid, (2y + 1) × grid) and corner (u, v) lies at (2 × size × u, 2 × size × v).
    const std::int64_t cornerScale = 2 * static_cast<std::int64_t>(size_);
    const std::int64_t px = (2 * static_cast<std::int64_t>(x) + 1) * grid_;
    const std::int64_t py = (2 * static_cast<std::int64_t>(y) + 1) * grid_;
    const int turn = orientation(polygon);
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const GridPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      const std::int64_t ax = cornerScale * a.x, ay = cornerScale * a.y;
      const std::int64_t ex = cornerScale * (b.x - a.x), ey = cornerScale * (b.y - a.y);
      // The centre's side of the edge: positive inside, zero on the edge's line.
      const std::int64_t side = (ex * (py - ay) - ey * (px - ax)) * turn;
      // The direction into the polygon across this edge.
      const std::int64_t inwardX = -ey * turn, inwardY = ex * turn;
      const bool leftOrTop = inwardX > 0 || (inwardX == 0 && inwardY > 0);
      if (side < 0 || (side == 0 && !leftOrTop))
        return false;
    }
    return true;
  }

  // +1 or -1 after the sense in which the corners go round.
  static int orientation(std::span<const GridPoint> polygon) {
    std::int64_t area = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const GridPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      area += static_cast<std::int64_t>(a.x) * b.y - static_cast<std::int64_t>(b.x) * a.y;
    }
    if (area == 0)
      throw std::invalid_argument("a polygon needs an area");
    return area > 0 ? 1 : -1;
  }

  int size_;
  int grid_;
  std::vector<int> pixels_;
};

}  // namespace assets
