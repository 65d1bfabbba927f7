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

// Every line between two points of a small grid around the area paints exactly the pixels of
// the rounding rule, worked out here with a division for each step: along the longer axis,
// the pixel nearest to the ideal line, halves rounded upwards.
TEST(RasterLine, EveryStepTakesTheRoundedPixel) {
  auto floorDiv = [](long long n, long long d) {
    return n / d - (n % d != 0 && (n < 0) != (d < 0));
  };
  auto expected = [&](int x1, int y1, int x2, int y2, int w, int h) {
    Pixels out;
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    long long a0 = steep ? y1 : x1, b0 = steep ? x1 : y1, a1 = steep ? y2 : x2,
              b1 = steep ? x2 : y2;
    if (a0 > a1) {
      std::swap(a0, a1);
      std::swap(b0, b1);
    }
    for (long long a = a0; a <= a1; ++a) {
      const long long b =
          a1 == a0 ? b0 : b0 + floorDiv(2 * (a - a0) * (b1 - b0) + (a1 - a0), 2 * (a1 - a0));
      const long long x = steep ? b : a, y = steep ? a : b;
      if (x >= 0 && x < w && y >= 0 && y < h)
        out.insert({static_cast<int>(x), static_cast<int>(y)});
    }
    return out;
  };
  for (int x1 = -3; x1 <= 10; x1 += 1) {
    for (int y1 = -2; y1 <= 7; y1 += 3) {
      for (int x2 = -4; x2 <= 11; x2 += 1) {
        for (int y2 = -3; y2 <= 8; y2 += 1) {
          ASSERT_EQ(line(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                         static_cast<float>(y2)),
                    expected(x1, y1, x2, y2, 8, 6))
              << x1 << "," << y1 << " to " << x2 << "," << y2;
        }
      }
    }
  }
}

}  // namespace
