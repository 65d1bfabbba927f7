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

// Reads an uncompressed bitmap file of 24 or 32 bits a pixel, stored bottom-up or top-down.
// Anything else, or a file that is cut short or claims impossible sizes, raises
// std::invalid_argument.
DecodedPicture decodeBitmap(std::span<const std::uint8_t> file);

}  // namespace forms
