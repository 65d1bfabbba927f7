#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "assets/picture.h"
#include "assets/picture_runs.h"
#include "forms/bitmap.h"
#include "tests/support/bitmap.h"
#include "tests/support/generated.h"

namespace {

using testsupport::Bitmap;
using testsupport::le16;
using testsupport::le32;
using testsupport::Rgb;

constexpr Rgb kBackground{0, 128, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};

TEST(Picture, HeaderIsAPlainBottomUp24BitBitmap) {
  const auto file = assets::sourcePictureBmp();
  ASSERT_EQ(file.size(), 230454u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  const std::pair<std::size_t, std::uint32_t> fields32[] = {
      {2, 230454}, {6, 0},       {10, 54}, {14, 40}, {18, 320}, {22, 240},
      {30, 0},     {34, 230400}, {38, 0},  {42, 0},  {46, 0},   {50, 0}};
  for (const auto& [at, value] : fields32)
    EXPECT_EQ(le32(file, at), value) << "offset " << at;
  EXPECT_EQ(le16(file, 26), 1);
  EXPECT_EQ(le16(file, 28), 24);
}

TEST(Picture, HoldsExactlyFourColoursInTheirCounts) {
  const Bitmap picture(assets::sourcePictureBmp());
  std::map<int, int> counts;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x)
      ++counts[picture.value(x, y)];
  }
  const std::map<int, int> expected{
      {0xFF8000, 69012}, {0x0000FF, 2841}, {0xFF0000, 2478}, {0x00FF00, 2469}};
  EXPECT_EQ(counts, expected);
}

TEST(Picture, ProbePixelsShowItsOrientation) {
  const Bitmap picture(assets::sourcePictureBmp());
  const std::vector<std::pair<Rgb, std::vector<std::pair<int, int>>>> probes = {
      {kBackground,
       {{0, 0},
        {319, 0},
        {0, 239},
        {319, 239},
        {95, 118},
        {97, 118},
        {96, 117},
        {88, 119},
        {104, 119},
        {66, 142},
        {67, 141},
        {126, 155},
        {96, 179},
        {62, 24},
        {202, 30},
        {204, 30}}},
      {kRed, {{96, 118}, {89, 119}, {103, 119}, {67, 142}, {125, 155}, {96, 178}}},
      {kBlue, {{61, 24}, {33, 52}}},
      {kGreen, {{203, 30}}},
  };
  for (const auto& [colour, pixels] : probes) {
    for (const auto& [x, y] : pixels) {
      EXPECT_EQ(picture.at(x, y), colour) << "(" << x << ", " << y << ")";
    }
  }
}

TEST(Picture, StorageRunsFromTheBottomRow) {
  const auto file = assets::sourcePictureBmp();
  // The first stored pixel is the bottom-left one, background blue-green-red FF 80 00.
  EXPECT_EQ(file[54], 0xFF);
  EXPECT_EQ(file[55], 0x80);
  EXPECT_EQ(file[56], 0x00);
  std::size_t first = 54;
  while (first < file.size() &&
         !(file[first] == 0 && file[first + 1] == 0 && file[first + 2] == 0xFF)) {
    first += 3;
  }
  const std::size_t index = (first - 54) / 3;
  EXPECT_EQ(index % 320, 89u);         // x
  EXPECT_EQ(239 - index / 320, 178u);  // y
}

TEST(Picture, DiscsHaveTheirBoundingBoxes) {
  const Bitmap picture(assets::sourcePictureBmp());
  struct Box {
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
  };
  std::map<int, Box> boxes;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      Box& b = boxes[picture.value(x, y)];
      b.minX = std::min(b.minX, x);
      b.maxX = std::max(b.maxX, x);
      b.minY = std::min(b.minY, y);
      b.maxY = std::max(b.maxY, y);
    }
  }
  auto same = [](const Box& b, int x0, int x1, int y0, int y1) {
    return b.minX == x0 && b.maxX == x1 && b.minY == y0 && b.maxY == y1;
  };
  EXPECT_TRUE(same(boxes[0x0000FF], 67, 125, 118, 178));
  EXPECT_TRUE(same(boxes[0xFF0000], 33, 89, 24, 79));
  EXPECT_TRUE(same(boxes[0x00FF00], 176, 230, 30, 86));
}

TEST(Picture, TheProgramsRunsHoldExactlyThePixelsOfTheFile) {
  const auto runs = assets::sourcePictureRuns();
  EXPECT_LT(runs.size(), 16u * 1024);
  const forms::DecodedPicture carried = forms::decodeBitmap(runs);
  const forms::DecodedPicture file = forms::decodeBitmap(assets::sourcePictureBmp());
  ASSERT_EQ(carried.width, 320);
  ASSERT_EQ(carried.height, 240);
  EXPECT_EQ(carried.pixels, file.pixels);
  // And the file's pixels are the picture's colours, read here independently.
  const Bitmap picture(assets::sourcePictureBmp());
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const Rgb c = picture.at(x, y);
      const auto rgb = static_cast<forms::Pixel>(c.r << 16 | c.g << 8 | c.b);
      ASSERT_EQ(carried.pixels[y * 320 + x], 0xFF000000u | rgb) << x << ", " << y;
    }
  }
}

// CTest names the folder of the generated files; run by hand without it, the test is skipped.
TEST(Picture, FileInBuildTreeIsTheEmbeddedOne) {
  const auto file = testsupport::readGenerated("source-picture.bmp");
  if (!file)
    GTEST_SKIP() << "FINE_COLOR_ASSETS_DIR is not set";
  const auto embedded = assets::sourcePictureBmp();
  EXPECT_TRUE(std::equal(file->begin(), file->end(), embedded.begin(), embedded.end()));
}

}  // namespace
