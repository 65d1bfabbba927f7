#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "forms/raster.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels line(float x1, float y1, float x2, float y2, int w = 8, int h = 6) {
  Pixels painted;
  forms::rasterLine(x1, y1, x2, y2, w, h, [&](int x, int y) {
    EXPECT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << x << "," << y;
    EXPECT_TRUE(painted.insert({x, y}).second) << "painted twice: " << x << "," << y;
  });
  return painted;
}

// Renders the pixels as rows of '#' and '.', for a readable failure message.
std::string picture(const Pixels& pixels, int w = 8, int h = 6) {
  std::string out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      out += pixels.count({x, y}) ? '#' : '.';
    out += '\n';
  }
  return out;
}

TEST(RasterLine, PaintsBothEndPoints) {
  EXPECT_EQ(picture(line(1, 1, 5, 1)),
            "........\n"
            ".#####..\n"
            "........\n"
            "........\n"
            "........\n"
            "........\n");
  EXPECT_EQ(picture(line(6, 0, 6, 4)),
            "......#.\n"
            "......#.\n"
            "......#.\n"
            "......#.\n"
            "......#.\n"
            "........\n");
  EXPECT_EQ(line(3, 2, 3, 2), (Pixels{{3, 2}}));
}

TEST(RasterLine, SlopedLinesTakeTheNearestPixelAndReverseAlike) {
  EXPECT_EQ(picture(line(0, 0, 7, 3)),
            "##......\n"
            "..##....\n"
            "....##..\n"
            "......##\n"
            "........\n"
            "........\n");
  EXPECT_EQ(picture(line(1, 5, 3, 0)),
            "...#....\n"
            "...#....\n"
            "..#.....\n"
            "..#.....\n"
            ".#......\n"
            ".#......\n");
  for (const auto& [a, b] : {std::pair{0, 3}, {7, 0}, {2, 5}}) {
    EXPECT_EQ(line(0, static_cast<float>(a), 7, static_cast<float>(b)),
              line(7, static_cast<float>(b), 0, static_cast<float>(a)));
  }
}

TEST(RasterLine, ClipsSilentlyWithoutBendingTheLine) {
  // Clipping keeps the pixels that the whole line would paint inside the area.
  const Pixels whole = line(-10, -5, 20, 10, 40, 40);
  Pixels inside;
  for (const auto& p : whole) {
    if (p.first >= 10 && p.first < 18 && p.second >= 5 && p.second < 11) {
      inside.insert({p.first - 10, p.second - 5});
    }
  }
  EXPECT_EQ(line(-20, -10, 10, 5), inside);

  EXPECT_TRUE(line(-5, 2, -1, 2).empty());
  EXPECT_TRUE(line(0, 6, 7, 6).empty());  // The row just below the area.
  EXPECT_EQ(line(-1e30f, 1, 1e30f, 1), line(0, 1, 7, 1));
}

TEST(RasterLine, FractionalCoordinatesFallInTheirPixelAndNaNPaintsNothing) {
  EXPECT_EQ(line(1.9f, 1.2f, 3.99f, 1.7f), line(1, 1, 3, 1));
  EXPECT_EQ(line(-0.5f, 0, 0, 0), line(-1, 0, 0, 0));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(line(nan, 1, 3, 1).empty());
  EXPECT_TRUE(line(1, 1, 3, nan).empty());
}

}  // namespace
