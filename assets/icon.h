#pragma once

#include <cstdint>
#include <span>

#include "forms/icon_image.h"

namespace assets {

// The program icon as an icon file: 32 × 32 in two colours, 32 × 32 and 16 × 16 in sixteen.
std::span<const std::uint8_t> programIcon();

// The three images of the icon file, in its order, decoded at build time.
std::span<const forms::IconImage> programIconImages();

}  // namespace assets
