#pragma once

#include <cstdint>
#include <span>

namespace assets {

// The source picture as the program carries it: the pixels of the 320 × 240 bitmap file, as
// a bitmap of 8 bits a pixel with a palette, coded as runs of equal pixels. Generated at build
// time from that file.
std::span<const std::uint8_t> sourcePictureRuns();

}  // namespace assets
