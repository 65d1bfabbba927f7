// Writes the source picture: a 320 × 240 bitmap of three solid discs, blue, green and red, on
// a light-blue background. The discs are given as runs of pixels, row by row, so the file
// comes out the same, byte for byte, on every build.
//
// Usage: fine-color-make-picture OUT.bmp OUT.cpp
// OUT.bmp is the file itself; OUT.cpp holds the same bytes as an array for the program.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "assets/embed.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kRowBytes = kWidth * 3;  // 960, a multiple of 4: no padding.
constexpr int kPixelOffset = 54;
constexpr int kFileSize = kPixelOffset + kRowBytes * kHeight;

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr Rgb kBackground{0, 128, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};

// A disc's body is symmetric about a horizontal and a vertical line. Its upper rows are runs
// centred on the centre column (or the pair of centre columns leftColumn, rightColumn), with
// the given half-widths; the lower rows mirror them about mirrorSum (row y repeats row
// mirrorSum - y). A few single pixels lie just outside the body.
struct Disc {
  Rgb colour;
  int leftColumn;
  int rightColumn;
  int firstRow;
  std::vector<int> halfWidths;
  int lastRow;
  int mirrorSum;
  std::vector<std::array<int, 2>> extras;
};

const std::array<Disc, 3> kDiscs = {{
    {kRed,
     96,
     96,
     119,
     {7,  10, 13, 14, 16, 17, 19, 20, 21, 21, 22, 23, 23, 24, 25,
      25, 26, 27, 27, 28, 28, 28, 28, 29, 29, 29, 29, 29, 29, 29},
     178,
     297,
     {{96, 118}}},
    {kGreen,
     203,
     203,
     31,
     {7,  10, 12, 13, 15, 16, 18, 19, 20, 20, 21, 22, 22, 23,
      24, 24, 25, 25, 26, 26, 26, 27, 27, 27, 27, 27, 27, 27},
     86,
     117,
     {{203, 30}}},
    {kBlue,
     61,
     62,
     25,
     {7,  10, 12, 13, 15, 16, 18, 19, 20, 20, 21, 22, 22, 23,
      24, 25, 25, 26, 26, 26, 26, 27, 27, 27, 27, 27, 27, 27},
     79,
     104,
     {{61, 24}, {33, 52}}},
}};

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void setPixel(std::vector<std::uint8_t>& file, int x, int y, Rgb colour) {
  // Rows are stored bottom-up, each pixel as blue, green, red.
  const std::size_t at = kPixelOffset + static_cast<std::size_t>(kHeight - 1 - y) * kRowBytes +
                         static_cast<std::size_t>(x) * 3;
  file[at] = colour.b;
  file[at + 1] = colour.g;
  file[at + 2] = colour.r;
}

std::vector<std::uint8_t> makePicture() {
  std::vector<std::uint8_t> file(kFileSize, 0);
  file[0] = 'B';
  file[1] = 'M';
  put32(file, 2, kFileSize);
  put32(file, 10, kPixelOffset);
  put32(file, 14, 40);  // Size of the information header.
  put32(file, 18, kWidth);
  put32(file, 22, kHeight);  // Positive: rows bottom-up.
  put16(file, 26, 1);        // Colour planes.
  put16(file, 28, 24);       // Bits per pixel.
  put32(file, 30, 0);        // No compression.
  put32(file, 34, kRowBytes * kHeight);
  // Resolution, colours used and important colours stay 0.

  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      setPixel(file, x, y, kBackground);
  }
  for (const Disc& disc : kDiscs) {
    const int upperRows = static_cast<int>(disc.halfWidths.size());
    for (int y = disc.firstRow; y <= disc.lastRow; ++y) {
      const int source = y < disc.firstRow + upperRows ? y : disc.mirrorSum - y;
      const int k = disc.halfWidths.at(static_cast<std::size_t>(source - disc.firstRow));
      for (int x = disc.leftColumn - k; x <= disc.rightColumn + k; ++x) {
        setPixel(file, x, y, disc.colour);
      }
    }
    for (const auto& [x, y] : disc.extras)
      setPixel(file, x, y, disc.colour);
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fine-color-make-picture OUT.bmp OUT.cpp\n";
    return 2;
  }
  const std::vector<std::uint8_t> file = makePicture();
  try {
    assets::writeBinary(argv[1], file);
    assets::writeEmbedded(argv[2], "sourcePictureBmp", file);
  } catch (const std::exception& e) {
    std::cerr << "fine-color-make-picture: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
