#pragma once

// A small reader of 24-bit bottom-up bitmap files, kept apart from the program's own code so
// that the tests check the picture and the detection against an independent reading.

#include <cstdint>
#include <span>
#include <stdexcept>

namespace testsupport {

inline std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
inline std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

class Bitmap {
 public:
  explicit Bitmap(std::span<const std::uint8_t> file) : file_(file) {
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || le16(file, 28) != 24) {
      throw std::invalid_argument("not a 24-bit bitmap");
    }
    width_ = static_cast<int>(le32(file, 18));
    height_ = static_cast<int>(le32(file, 22));
    offset_ = le32(file, 10);
    stride_ = (static_cast<std::size_t>(width_) * 3 + 3) / 4 * 4;
  }

  int width() const { return width_; }
  int height() const { return height_; }

  Rgb at(int x, int y) const {
    const std::size_t p = offset_ + static_cast<std::size_t>(height_ - 1 - y) * stride_ + 3u * x;
    return {file_[p + 2], file_[p + 1], file_[p]};
  }
  // The colour in the 0x00BBGGRR layout.
  std::int32_t value(int x, int y) const {
    const Rgb c = at(x, y);
    return c.r | (c.g << 8) | (c.b << 16);
  }

 private:
  std::span<const std::uint8_t> file_;
  int width_ = 0, height_ = 0;
  std::size_t offset_ = 0, stride_ = 0;
};

}  // namespace testsupport
