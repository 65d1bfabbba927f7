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

namespace detail {

// The bytes of a 32-bit value in the reverse order. Written with shifts, which the compiler
// turns into the processor's byte swap.
inline constexpr std::uint32_t reverseBytes(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace detail

// 0x??BBGGRR reversed is 0xRRGGBB??; shifted down a byte, it is the pixel's 0x00RRGGBB.
inline constexpr Pixel toPixel(Colour colour) {
  return 0xFF000000u | (detail::reverseBytes(static_cast<std::uint32_t>(colour)) >> 8);
}

// 0xAARRGGBB reversed is 0xBBGGRRAA; shifted down a byte, it is the colour value 0x00BBGGRR.
inline constexpr Colour fromPixel(Pixel pixel) {
  return static_cast<Colour>(detail::reverseBytes(pixel) >> 8);
}

}  // namespace forms
