#include "forms/bitmap.h"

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
  if (infoSize < 40 || le16(file, 26) != 1)
    unreadable("an unknown header");
  if ((bits != 24 && bits != 32) || compression != 0)
    unreadable("only uncompressed pictures of 24 or 32 bits a pixel are shown");
  // A negative height stores the rows from the top. The size limit keeps every product
  // below in range and the picture within what a picture box can show.
  constexpr std::int32_t kLargest = 1 << 15;
  const bool topDown = height < 0;
  const std::int32_t rows = topDown ? -static_cast<std::int64_t>(height) : height;
  if (width <= 0 || rows <= 0 || width > kLargest || rows > kLargest)
    unreadable("impossible dimensions");

  const std::size_t bytesPerPixel = static_cast<std::size_t>(bits) / 8;
  const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;
  if (offset < kHeaders || offset > file.size() ||
      (file.size() - offset) / stride < static_cast<std::size_t>(rows)) {
    unreadable("the file is cut short");
  }

  DecodedPicture picture;
  picture.width = width;
  picture.height = rows;
  picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::size_t storedRow = static_cast<std::size_t>(topDown ? y : rows - 1 - y);
    const std::uint8_t* in = file.data() + offset + storedRow * stride;
    Pixel* out = picture.pixels.data() + static_cast<std::size_t>(y) * width;
    for (std::int32_t x = 0; x < width; ++x, in += bytesPerPixel) {
      // Blue, green, red: the bytes of a pixel in the file.
      out[x] = 0xFF000000u | (Pixel{in[2]} << 16) | (Pixel{in[1]} << 8) | in[0];
    }
  }
  return picture;
}

}  // namespace forms
