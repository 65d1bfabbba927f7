#pragma once

// Reading a picture file into pixels, for the picture boxes of every realisation.

#include <cstdint>
#include <span>
#include <vector>

#include "forms/colour.h"

namespace forms {

// A picture as pixels, row by row from the top.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;
};

// Reads a bitmap file: uncompressed of 24 or 32 bits a pixel, or of 8 bits a pixel with a
// palette, uncompressed or as runs of equal pixels (the standard 8-bit run-length coding),
// stored bottom-up or, if uncompressed, top-down. Anything else, or a file that is cut short,
// claims impossible sizes or draws past its edges, raises std::invalid_argument.
DecodedPicture decodeBitmap(std::span<const std::uint8_t> file);

}  // namespace forms
