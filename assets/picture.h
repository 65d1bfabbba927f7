#pragma once

#include <cstdint>
#include <span>

namespace assets {

// The source picture, a 320 × 240 bitmap file of 24 bits a pixel, byte for byte as the
// generator wrote it at build time.
std::span<const std::uint8_t> sourcePictureBmp();

}  // namespace assets
