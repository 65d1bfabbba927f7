#pragma once

#include <cstdint>

namespace forms {

// One image of an icon: width × height pixels, 0xAARRGGBB, row by row from the top.
struct IconImage {
  int width;
  int height;
  const std::uint32_t* argb;
};

}  // namespace forms
