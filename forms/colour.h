#pragma once

// The one place where colour values meet the pixels of a backing image. A colour value is
// 0x00BBGGRR. A pixel is 0xAARRGGBB, the layout that a 32-bit image of the toolkit and a
// 32-bit device-independent bitmap share. The high byte of a colour value carries no colour
// and is ignored; every pixel is opaque.

#include <cstdint>

#include "forms/types.h"

namespace forms {

// A pixel of a backing image: 0xAARRGGBB, alpha always 0xFF.
using Pixel = std::uint32_t;

inline constexpr Pixel toPixel(Colour colour) {
  const auto c = static_cast<std::uint32_t>(colour);
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

inline constexpr Colour fromPixel(Pixel pixel) {
  return static_cast<Colour>(((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16));
}

}  // namespace forms
