// Writes the source picture as the program carries it: the same pixels as the generated
// 24-bit bitmap, in a bitmap of 8 bits a pixel with a palette of its four colours, coded as
// runs of equal pixels (the standard 8-bit run-length coding). The picture is a few
// discs on a plain background, so this takes a few kilobytes where the 24-bit file takes
// 230; the program keeps less in memory, and reads it faster.
//
// Usage: fine-color-compress-picture IN.bmp OUT.bmp OUT.cpp
// IN.bmp is the 24-bit file, bottom-up and uncompressed; OUT.bmp is the coded file, and
// OUT.cpp holds its bytes for the program, as assets::sourcePictureRuns().

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/embed.h"

namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& file) {
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || file[28] != 24 ||
      le32(file, 30) != 0) {
    throw std::runtime_error("not an uncompressed 24-bit bitmap");
  }
  const std::uint32_t offset = le32(file, 10);
  const auto width = static_cast<int>(le32(file, 18));
  const auto rows = static_cast<int>(le32(file, 22));
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  if (width <= 0 || rows <= 0 || file.size() < offset + stride * rows)
    throw std::runtime_error("a bitmap of impossible size");

  // The palette, in the order the colours first appear, and each pixel's entry, stored row
  // by row from the bottom as in the file.
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> codes;
  for (int r = 0; r < rows; ++r) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = file.data() + offset + r * stride + 3 * x;
      const std::uint32_t bgr = p[0] | (p[1] << 8) | (std::uint32_t{p[2]} << 16);
      std::size_t entry = 0;
      while (entry < palette.size() && palette[entry] != bgr)
        ++entry;
      if (entry == palette.size()) {
        if (palette.size() == 256)
          throw std::runtime_error("more than 256 colours");
        palette.push_back(bgr);
      }
      row.push_back(static_cast<std::uint8_t>(entry));
    }
    // Runs of at most 255 equal pixels, then the end of the line, or of the picture.
    for (std::size_t x = 0; x < row.size();) {
      std::size_t run = 1;
      while (x + run < row.size() && run < 255 && row[x + run] == row[x])
        ++run;
      codes.push_back(static_cast<std::uint8_t>(run));
      codes.push_back(row[x]);
      x += run;
    }
    codes.push_back(0);
    codes.push_back(r + 1 == rows ? 1 : 0);
  }

  const std::uint32_t pixelsAt = 54 + 4 * static_cast<std::uint32_t>(palette.size());
  std::vector<std::uint8_t> out = {'B', 'M'};
  put32(out, pixelsAt + static_cast<std::uint32_t>(codes.size()));
  put32(out, 0);
  put32(out, pixelsAt);
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(rows));
  put16(out, 1);  // Planes.
  put16(out, 8);  // Bits a pixel.
  put32(out, 1);  // Run-length coded, 8 bits a pixel.
  put32(out, static_cast<std::uint32_t>(codes.size()));
  put32(out, 0);
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(palette.size()));
  put32(out, 0);
  for (std::uint32_t bgr : palette)
    put32(out, bgr);
  out.insert(out.end(), codes.begin(), codes.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fine-color-compress-picture IN.bmp OUT.bmp OUT.cpp\n");
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    const std::vector<std::uint8_t> coded = compress(file);
    assets::writeBinary(argv[2], coded);
    assets::writeEmbedded(argv[3], "sourcePictureRuns", coded);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fine-color-compress-picture: %s\n", e.what());
    return 1;
  }
  return 0;
}
