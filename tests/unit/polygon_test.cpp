#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "assets/polygon.h"

namespace {

using assets::GridPoint;
using assets::IndexCanvas;

// The canvas as text, one line a row: '.' for transparent, the palette index's digit otherwise.
std::string picture(const IndexCanvas& canvas) {
  std::string out;
  for (int y = 0; y < canvas.size(); ++y) {
    for (int x = 0; x < canvas.size(); ++x) {
      const int i = canvas.at(x, y);
      out += i == IndexCanvas::kTransparent ? '.' : static_cast<char>('0' + i);
    }
    out += '\n';
  }
  return out;
}

TEST(Polygon, FillTakesThePixelsWhoseCentresLieInside) {
  struct Case {
    const char* name;
    int size, grid;
    std::vector<GridPoint> polygon;
    const char* expected;
  };
  const Case cases[] = {
      // Edges on pixel borders: exactly the pixels between them.
      {"square", 4, 4, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, "....\n.11.\n.11.\n....\n"},
      // The same square given the other way round.
      {"reversed", 4, 4, {{1, 3}, {3, 3}, {3, 1}, {1, 1}}, "....\n.11.\n.11.\n....\n"},
      // At half the grid, every edge runs through pixel centres: the left and top edges take
      // theirs, the right and bottom edges do not, and no corner takes a lone pixel.
      {"edges through centres", 4, 8, {{1, 1}, {5, 1}, {5, 5}, {1, 5}}, "11..\n11..\n....\n....\n"},
      // A slanted edge takes the pixels whose centres lie on its inner side.
      {"triangle", 4, 4, {{0, 0}, {4, 0}, {0, 4}}, "111.\n11..\n1...\n....\n"},
      // Drawing beyond the canvas is cut off.
      {"beyond the canvas", 4, 4, {{2, 2}, {9, 2}, {9, 9}, {2, 9}}, "....\n....\n..11\n..11\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexCanvas canvas(c.size, c.grid);
    canvas.fill(c.polygon, 1);
    EXPECT_EQ(picture(canvas), c.expected);
  }
}

TEST(Polygon, TwoPolygonsThatShareAnEdgeNeverTakeTheSamePixel) {
  // A square cut along a diagonal that runs through pixel centres, at several sizes.
  for (const int size : {6, 7, 16, 33}) {
    SCOPED_TRACE(size);
    const std::array<GridPoint, 3> upper{{{0, 0}, {12, 0}, {0, 12}}};
    const std::array<GridPoint, 3> lower{{{12, 0}, {12, 12}, {0, 12}}};
    IndexCanvas a(size, 12), b(size, 12);
    a.fill(upper, 1);
    b.fill(lower, 1);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x)
        EXPECT_NE(a.at(x, y) == 1, b.at(x, y) == 1) << "(" << x << ", " << y << ")";
    }
  }
}

TEST(Polygon, OutlineLiesInsideTheEdgeAndHasItsWidth) {
  struct Case {
    const char* name;
    int size;
    std::vector<GridPoint> polygon;
    int width;
    const char* expected;
  };
  const std::vector<GridPoint> square{{1, 1}, {7, 1}, {7, 7}, {1, 7}};
  const Case cases[] = {
      {"thin", 8, square, 1,
       "........\n.000000.\n.022220.\n.022220.\n.022220.\n.022220.\n.000000.\n........\n"},
      {"thick", 8, square, 2,
       "........\n.000000.\n.000000.\n.002200.\n.002200.\n.000000.\n.000000.\n........\n"},
      // A slanted edge gives a line of pixels that touch at their sides.
      {"slanted",
       6,
       {{0, 0}, {6, 0}, {0, 6}},
       1,
       "00000.\n0220..\n020...\n00....\n0.....\n......\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexCanvas canvas(c.size, c.size);
    canvas.fill(c.polygon, 2);
    canvas.outline(c.polygon, c.width, 0);
    EXPECT_EQ(picture(canvas), c.expected);
  }
}

TEST(Polygon, RefusesWhatIsNoPolygon) {
  IndexCanvas canvas(4, 4);
  const std::array<GridPoint, 2> line{{{0, 0}, {4, 4}}};
  const std::array<GridPoint, 3> flat{{{0, 0}, {2, 2}, {4, 4}}};
  EXPECT_THROW(canvas.fill(line, 1), std::invalid_argument);
  EXPECT_THROW(canvas.fill(flat, 1), std::invalid_argument);
  const std::array<GridPoint, 3> triangle{{{0, 0}, {4, 0}, {0, 4}}};
  EXPECT_THROW(canvas.outline(triangle, 0, 1), std::invalid_argument);
  EXPECT_THROW(IndexCanvas(0, 4), std::invalid_argument);
  EXPECT_THROW(IndexCanvas(-4, 4), std::invalid_argument);
}

}  // namespace
