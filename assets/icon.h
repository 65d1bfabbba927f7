#pragma once

#include <cstdint>
#include <span>

namespace assets {

// The program icon as an icon file: 32 × 32 in two colours, 32 × 32 and 16 × 16 in sixteen.
std::span<const std::uint8_t> programIcon();

}  // namespace assets
