#include "forms/bitmap.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace forms {

namespace {

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

[[noreturn]] void unreadable(const char* why) {
  throw std::invalid_argument(std::string("the picture cannot be read: ") + why);
}

// The colours of an 8-bit picture's palette, and how many it has.
struct Palette {
  Pixel colours[256] = {};
  std::size_t entries = 0;

  Pixel operator[](std::uint8_t entry) const {
    if (entry >= entries)
      unreadable("a pixel names no entry of the palette");
    return colours[entry];
  }
};

// Reads the uncoded rows of a picture, each padded to four bytes, into its pixels, whose rows
// run from the top; `pixel` makes a pixel of the bytes that store it.
template <class MakePixel>
void readRows(std::span<const std::uint8_t> data, std::size_t bytesPerPixel, bool topDown,
              DecodedPicture& out, MakePixel&& pixel) {
  const auto width = static_cast<std::size_t>(out.width);
  const auto rows = static_cast<std::size_t>(out.height);
  const std::size_t stride = (width * bytesPerPixel + 3) / 4 * 4;
  if (data.size() / stride < rows)
    unreadable("the file is cut short");
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint8_t* in = data.data() + (topDown ? y : rows - 1 - y) * stride;
    Pixel* row = out.pixels.data() + y * width;
    for (std::size_t x = 0; x < width; ++x, in += bytesPerPixel)
      row[x] = pixel(in);
  }
}

// Paints the runs of an 8-bit run-length bitmap into the picture's pixels, whose rows run from
// the top; the runs' rows come from the bottom, as they are stored. A run is painted at once.
// Pixels that a move skips, or that a line leaves out before its end, keep palette entry 0.
void paintRuns(std::span<const std::uint8_t> data, const Palette& palette, DecodedPicture& out) {
  const auto width = static_cast<std::size_t>(out.width);
  const auto rows = static_cast<std::size_t>(out.height);
  std::fill(out.pixels.begin(), out.pixels.end(), palette[0]);
  std::size_t at = 0, x = 0, row = 0;
  auto take = [&]() -> std::uint8_t {
    if (at >= data.size())
      unreadable("the file is cut short");
    return data[at++];
  };
  auto span = [&](std::size_t count) {
    if (row >= rows || count > width - std::min(x, width))
      unreadable("a run goes past the picture's edge");
    Pixel* start = out.pixels.data() + (rows - 1 - row) * width + x;
    x += count;
    return start;
  };
  for (;;) {
    const std::uint8_t count = take(), value = take();
    if (count > 0) {
      std::fill_n(span(count), count, palette[value]);
    } else if (value == 0) {  // The end of a line.
      ++row;
      x = 0;
    } else if (value == 1) {  // The end of the picture.
      return;
    } else if (value == 2) {  // A move right and up.
      x += take();
      row += take();
    } else {  // As many entries as the value says, padded to a whole pair of bytes.
      Pixel* start = span(value);
      for (int i = 0; i < value; ++i)
        start[i] = palette[take()];
      if (value % 2 != 0)
        take();
    }
  }
}

}  // namespace

DecodedPicture decodeBitmap(std::span<const std::uint8_t> file) {
  constexpr std::size_t kHeaders = 14 + 40;
  if (file.size() < kHeaders || file[0] != 'B' || file[1] != 'M')
    unreadable("not a bitmap file");
  const std::uint32_t offset = le32(file, 10);
  const std::uint32_t infoSize = le32(file, 14);
  const auto width = static_cast<std::int32_t>(le32(file, 18));
  const auto height = static_cast<std::int32_t>(le32(file, 22));
  const int bits = le16(file, 28);
  const std::uint32_t compression = le32(file, 30);
  constexpr std::uint32_t kRuns = 1;
  if (infoSize < 40 || le16(file, 26) != 1)
    unreadable("an unknown header");
  if (!((bits == 24 || bits == 32) && compression == 0) && !(bits == 8 && compression <= kRuns))
    unreadable("only pictures of 24 or 32 bits a pixel, or of 8 with a palette, are shown");
  // A negative height stores the rows from the top. The size limit keeps every product
  // below in range and the picture within what a picture box can show.
  constexpr std::int32_t kLargest = 1 << 15;
  const bool topDown = height < 0;
  const std::int32_t rows = topDown ? -static_cast<std::int64_t>(height) : height;
  if (width <= 0 || rows <= 0 || width > kLargest || rows > kLargest)
    unreadable("impossible dimensions");

  if (offset < kHeaders || offset > file.size())
    unreadable("the file is cut short");

  DecodedPicture picture;
  picture.width = width;
  picture.height = rows;
  picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));

  if (bits == 8) {
    // The palette follows the headers: the number of entries the header gives, or 256, each
    // blue, green, red and a byte that is not used.
    const std::size_t entries = le32(file, 46) != 0 ? le32(file, 46) : 256;
    const std::size_t paletteAt = 14 + static_cast<std::size_t>(infoSize);
    if (entries > 256 || paletteAt > offset || (offset - paletteAt) / 4 < entries)
      unreadable("the palette does not fit");
    Palette palette;
    palette.entries = entries;
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = file.data() + paletteAt + 4 * i;
      palette.colours[i] = 0xFF000000u | (Pixel{e[2]} << 16) | (Pixel{e[1]} << 8) | e[0];
    }
    if (compression == kRuns) {
      if (topDown)
        unreadable("a picture of runs is stored from the bottom up");
      paintRuns(file.subspan(offset), palette, picture);
      return picture;
    }
    readRows(file.subspan(offset), 1, topDown, picture,
             [&](const std::uint8_t* in) { return palette[*in]; });
    return picture;
  }

  // Blue, green, red: the bytes of a pixel in the file.
  readRows(file.subspan(offset), static_cast<std::size_t>(bits) / 8, topDown, picture,
           [](const std::uint8_t* in) {
             return 0xFF000000u | (Pixel{in[2]} << 16) | (Pixel{in[1]} << 8) | in[0];
           });
  return picture;
}

}  // namespace forms
