// The window's icons, made from the images of the description at the sizes that the system
// shows icons.

#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "forms/win32/window.h"

namespace forms::win32 {

namespace {

// How many colours an image uses, transparent pixels not counted.
std::size_t coloursOf(const IconImage& image) {
  std::set<std::uint32_t> colours;
  for (int i = 0; i < image.width * image.height; ++i) {
    if ((image.argb[i] >> 24) != 0)
      colours.insert(image.argb[i]);
  }
  return colours.size();
}

// The image of an icon that suits the size best: that size, or else the smallest larger one,
// or else the largest; among images of one size, the one with the most colours.
const IconImage* chooseIconImage(std::span<const IconImage> images, int size) {
  const IconImage* best = nullptr;
  auto better = [size](const IconImage& a, const IconImage& b) {
    const bool aFits = a.width >= size, bFits = b.width >= size;
    if (aFits != bFits)
      return aFits;
    if (a.width != b.width)
      return aFits ? a.width < b.width : a.width > b.width;
    return coloursOf(a) > coloursOf(b);
  };
  for (const IconImage& image : images) {
    if (best == nullptr || better(image, *best))
      best = &image;
  }
  return best;
}

// An icon from one image of 0xAARRGGBB pixels, with its transparency as the icon's mask.
Icon makeIcon(const IconImage& image) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = image.width;
  header.bV5Height = -image.height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  const GdiObject<HBITMAP> colour(CreateDIBSection(
      nullptr, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!colour || bits == nullptr)
    return {};
  // The mask has one bit a pixel, set where the icon is transparent, rows padded to 16 bits.
  const int maskStride = (image.width + 15) / 16 * 2;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride) * image.height, 0);
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.argb[y * image.width + x];
      const bool transparent = (p >> 24) == 0;
      pixels[y * image.width + x] = transparent ? 0 : p;
      if (transparent)
        mask[static_cast<std::size_t>(y) * maskStride + x / 8] |=
            static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  const GdiObject<HBITMAP> maskBitmap(CreateBitmap(image.width, image.height, 1, 1, mask.data()));
  if (!maskBitmap)
    return {};
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = maskBitmap.get();
  info.hbmColor = colour.get();
  // The icon keeps copies of both bitmaps.
  return Icon(CreateIconIndirect(&info));
}

}  // namespace

void FormWindow::createIcons() {
  const WindowDescription& description = form_.windowDescription();
  if (description.icon == nullptr)
    return;
  const std::span<const IconImage> images = description.icon();
  if (const IconImage* large = chooseIconImage(images, GetSystemMetrics(SM_CXICON)))
    largeIcon_ = makeIcon(*large);
  if (const IconImage* small = chooseIconImage(images, GetSystemMetrics(SM_CXSMICON)))
    smallIcon_ = makeIcon(*small);
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon_.get()));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
}

}  // namespace forms::win32
