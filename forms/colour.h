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

// 0x??BBGGRR turned by half its width is 0xGGRR??BB: red and blue are in place, and green is
// taken from where it was. WebAssembly has a rotation but no byte swap, which it would build
// from nine shifts, masks and ors: this takes five operations there. On x86-64 the compiler
// makes a byte swap of it all the same.
inline constexpr Pixel toPixel(Colour colour) {
  const std::uint32_t c = static_cast<std::uint32_t>(colour);
  const std::uint32_t turned = (c << 16) | (c >> 16);
  return 0xFF000000u | (turned & 0x00FF00FFu) | (c & 0x0000FF00u);
}

// 0xAARRGGBB reversed is 0xBBGGRRAA; shifted down a byte, it is the colour value 0x00BBGGRR.
inline constexpr Colour fromPixel(Pixel pixel) {
  return static_cast<Colour>(detail::reverseBytes(pixel) >> 8);
}

}  // namespace forms
