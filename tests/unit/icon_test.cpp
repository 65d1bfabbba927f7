#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "assets/icon.h"
#include "tests/support/bitmap.h"
#include "tests/support/generated.h"

namespace {

using testsupport::le16;
using testsupport::le32;

struct Entry {
  int width, height, colours, bitsPerPixel;
  std::uint32_t bytes, offset;
};

std::vector<Entry> entries(std::span<const std::uint8_t> ico) {
  std::vector<Entry> out;
  for (int i = 0; i < le16(ico, 4); ++i) {
    const std::size_t at = 6 + 16 * static_cast<std::size_t>(i);
    out.push_back({ico[at], ico[at + 1], ico[at + 2], le16(ico, at + 6), le32(ico, at + 8),
                   le32(ico, at + 12)});
  }
  return out;
}

TEST(Icon, HoldsExactlyTheThreeImages) {
  const auto ico = assets::programIcon();
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(le16(ico, 0), 0);
  EXPECT_EQ(le16(ico, 2), 1);  // An icon, not a cursor.
  const auto list = entries(ico);
  ASSERT_EQ(list.size(), 3u);
  const std::array<std::array<int, 4>, 3> expected = {
      {{32, 32, 2, 1}, {32, 32, 16, 4}, {16, 16, 16, 4}}};
  std::uint32_t end = 6 + 16 * 3;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Entry& e = list[i];
    EXPECT_EQ((std::array{e.width, e.height, e.colours, e.bitsPerPixel}), expected[i]);
    EXPECT_EQ(e.offset, end);
    // Header, palette, colour bitmap and mask, rows padded to four bytes.
    const std::uint32_t colourRow = (e.width * e.bitsPerPixel + 31) / 32 * 4;
    const std::uint32_t maskRow = (e.width + 31) / 32 * 4;
    EXPECT_EQ(e.bytes, 40 + 4u * e.colours + (colourRow + maskRow) * e.height);
    EXPECT_EQ(le32(ico, e.offset + 4), static_cast<std::uint32_t>(e.width));
    EXPECT_EQ(le32(ico, e.offset + 8), 2u * e.height);  // Colour bitmap and mask.
    end += e.bytes;
  }
  EXPECT_EQ(end, ico.size());
}

TEST(Icon, SixteenColourImagesUseTheStandardPaletteAndTheDrawingsColours) {
  const auto ico = assets::programIcon();
  const std::array<std::uint32_t, 16> standard = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (const Entry& e : entries(ico)) {
    if (e.bitsPerPixel != 4)
      continue;
    SCOPED_TRACE(e.width);
    const std::size_t palette = e.offset + 40;
    for (int i = 0; i < 16; ++i) {
      const std::size_t at = palette + 4 * static_cast<std::size_t>(i);
      EXPECT_EQ(std::uint32_t{ico[at + 2]} << 16 | ico[at + 1] << 8 | ico[at], standard[i]);
    }
    // Black outline, white body, cyan title bar, grey shadow; and transparent corners.
    std::set<int> used;
    const std::size_t pixels = palette + 64;
    const std::size_t row = (e.width * 4 + 31) / 32 * 4;
    for (int y = 0; y < e.height; ++y) {
      for (int x = 0; x < e.width; ++x) {
        const std::uint8_t byte = ico[pixels + y * row + x / 2];
        used.insert(x % 2 == 0 ? byte >> 4 : byte & 15);
      }
    }
    EXPECT_EQ(used, (std::set<int>{0, 8, 14, 15}));
    const std::size_t mask = pixels + row * e.height;
    EXPECT_TRUE(ico[mask] & 0x80) << "the bottom-left corner is transparent";
  }
}

// CTest names the folder of the generated files; run by hand without it, the test is skipped.
TEST(Icon, FileInBuildTreeIsTheEmbeddedOne) {
  const auto file = testsupport::readGenerated("fine-color.ico");
  if (!file)
    GTEST_SKIP() << "FINE_COLOR_ASSETS_DIR is not set";
  const auto embedded = assets::programIcon();
  EXPECT_TRUE(std::equal(file->begin(), file->end(), embedded.begin(), embedded.end()));
}

}  // namespace
