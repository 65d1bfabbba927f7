#pragma once

// The one place where colour values meet the toolkit's own layout. A colour value is
// 0x00BBGGRR; the toolkit's is 0xAARRGGBB. The high byte of a colour value carries no colour
// and is ignored; every pixel is opaque.

#include <QRgb>

#include "forms/types.h"

namespace forms {

inline QRgb toQRgb(Colour colour) {
  const auto c = static_cast<unsigned>(colour);
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

inline Colour fromQRgb(QRgb rgb) {
  return static_cast<Colour>(((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16));
}

}  // namespace forms
