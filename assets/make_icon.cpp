// Draws the program icon: a small window seen in perspective, with a black outline, a white
// body, a cyan title bar and a grey shadow at its lower right. The drawing is given once, on a
// 32-unit grid, and rendered at every size that is needed:
//   - a multi-image icon file with a 32 × 32 two-colour image, a 32 × 32 sixteen-colour image
//     and a 16 × 16 sixteen-colour image, each with its transparency mask;
//   - PNG files at the sizes of the desktop's icon theme, if any are asked for.
// Every rendered pixel is one of the standard sixteen colours or transparent. The generator
// runs on the build machine and needs no toolkit: it rasterises the drawing itself
// (assets/polygon.h) and writes the PNG files with libpng.
//
// Usage: fine-color-make-icon OUT.ico OUT.cpp PNG-PREFIX [SIZE...]
// writes OUT.ico, OUT.cpp and PNG-PREFIX-SIZE.png. OUT.cpp holds the icon file as an array and
// its three images already decoded, so that the program shows them without reading the file.

#include <png.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "assets/embed.h"
#include "assets/polygon.h"

namespace {

// The standard sixteen-colour palette, in its usual order, as 0xAARRGGBB.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
constexpr int kBlack = 0, kGrey = 8, kCyan = 14, kWhite = 15;

constexpr std::uint8_t red(std::uint32_t c) {
  return static_cast<std::uint8_t>(c >> 16);
}
constexpr std::uint8_t green(std::uint32_t c) {
  return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t blue(std::uint32_t c) {
  return static_cast<std::uint8_t>(c);
}

// The drawing, on a 32-unit grid. The right edge is shorter than the left: the window turns
// away from the viewer. The window is its title bar above its client area; the shadow is the
// whole window moved three units right and down.
constexpr int kGrid = 32;
constexpr std::array<assets::GridPoint, 4> kWindow{{{3, 4}, {25, 7}, {25, 23}, {3, 27}}};
constexpr std::array<assets::GridPoint, 4> kTitleBar{{{3, 4}, {25, 7}, {25, 11}, {3, 9}}};
constexpr std::array<assets::GridPoint, 4> kClientArea{{{3, 9}, {25, 11}, {25, 23}, {3, 27}}};
constexpr std::array<assets::GridPoint, 4> moved(std::array<assets::GridPoint, 4> polygon, int dx,
                                                 int dy) {
  for (assets::GridPoint& p : polygon)
    p = {p.x + dx, p.y + dy};
  return polygon;
}
constexpr std::array<assets::GridPoint, 4> kShadow = moved(kWindow, 3, 3);

// Renders the drawing at size × size; every pixel is a palette index, or -1 for transparent.
std::vector<int> render(int size) {
  assets::IndexCanvas canvas(size, kGrid);
  // Up to 48 pixels the outline is one pixel wide; larger, one grid unit.
  const int outline = size >= 64 ? size / kGrid : 1;
  canvas.fill(kShadow, kGrey);
  canvas.fill(kTitleBar, kCyan);
  canvas.fill(kClientArea, kWhite);
  canvas.outline(kWindow, outline, kBlack);
  // The client area's outline adds the line under the title bar; its other edges are the
  // window's own.
  canvas.outline(kClientArea, outline, kBlack);
  return canvas.pixels();
}

// Writes the rendered drawing as an 8-bit RGBA PNG file, transparent where nothing is drawn.
void writePng(const std::string& path, const std::vector<int>& indices, int size) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(indices.size() * 4);
  for (const int i : indices) {
    const std::uint32_t c = i < 0 ? 0u : kPalette[static_cast<std::size_t>(i)];
    rgba.insert(rgba.end(), {red(c), green(c), blue(c), static_cast<std::uint8_t>(c >> 24)});
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    const std::string reason = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot write " + path + ": " + reason);
  }
}

void put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct IconImage {
  int size;
  int bitsPerPixel;                // 1: black and white; 4: the sixteen colours.
  std::vector<std::uint8_t> data;  // The bitmap header, palette, colour rows and mask rows.
};

// One image of an icon file: a bitmap header whose height counts the colour bitmap and the
// mask, the palette, then both bitmaps bottom-up, each row padded to four bytes.
IconImage encode(const std::vector<int>& indices, int size, int bitsPerPixel) {
  const int colours = 1 << bitsPerPixel;
  const int colourRow = (size * bitsPerPixel + 31) / 32 * 4;
  const int maskRow = (size + 31) / 32 * 4;
  IconImage image{size, bitsPerPixel, {}};
  auto& out = image.data;
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(size));
  put32(out, static_cast<std::uint32_t>(2 * size));
  put16(out, 1);
  put16(out, bitsPerPixel);
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>((colourRow + maskRow) * size));
  for (int i = 0; i < 4; ++i)
    put32(out, 0);
  for (int i = 0; i < colours; ++i) {
    const std::uint32_t c = bitsPerPixel == 1 ? (i == 0 ? kPalette[kBlack] : kPalette[kWhite])
                                              : kPalette[static_cast<std::size_t>(i)];
    out.push_back(blue(c));
    out.push_back(green(c));
    out.push_back(red(c));
    out.push_back(0);
  }
  // In two colours, white stays white and everything else drawn becomes black.
  auto indexAt = [&](int x, int y) {
    const int i = indices[static_cast<std::size_t>(y) * size + x];
    if (i < 0)
      return 0;
    return bitsPerPixel == 1 ? (i == kWhite ? 1 : 0) : i;
  };
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(colourRow), 0);
    for (int x = 0; x < size; ++x) {
      const int bit = x * bitsPerPixel;
      row[bit / 8] |= static_cast<std::uint8_t>(indexAt(x, y) << (8 - bitsPerPixel - bit % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(maskRow), 0);
    for (int x = 0; x < size; ++x) {
      if (indices[static_cast<std::size_t>(y) * size + x] < 0)
        row[x / 8] |= 0x80 >> (x % 8);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return image;
}

// The image as the icon file shows it, in 0xAARRGGBB: two colours or sixteen, with the mask.
std::vector<std::uint32_t> decoded(const std::vector<int>& indices, int bitsPerPixel) {
  std::vector<std::uint32_t> argb;
  for (const int i : indices) {
    if (i < 0) {
      argb.push_back(0);
    } else if (bitsPerPixel == 1) {
      argb.push_back(i == kWhite ? kPalette[kWhite] : kPalette[kBlack]);
    } else {
      argb.push_back(kPalette[static_cast<std::size_t>(i)]);
    }
  }
  return argb;
}

void writeDecoded(std::ofstream& out,
                  const std::vector<std::pair<int, std::vector<std::uint32_t>>>& images) {
  out << "\n#include \"assets/icon.h\"\n\nnamespace assets {\nnamespace {\n";
  for (std::size_t n = 0; n < images.size(); ++n) {
    out << "constexpr std::uint32_t kImage" << n << "[] = {\n";
    for (std::size_t i = 0; i < images[n].second.size(); ++i) {
      out << "0x" << std::hex << images[n].second[i] << std::dec << "u,";
      if (i % 8 == 7)
        out << '\n';
    }
    out << "};\n";
  }
  out << "constexpr forms::IconImage kImages[] = {\n";
  for (std::size_t n = 0; n < images.size(); ++n) {
    out << "    {" << images[n].first << ", " << images[n].first << ", kImage" << n << "},\n";
  }
  out << "};\n}  // namespace\n\nstd::span<const forms::IconImage> programIconImages() { return "
         "kImages; "
         "}\n\n}  // namespace assets\n";
}

std::vector<std::uint8_t> iconFile(const std::vector<IconImage>& images) {
  std::vector<std::uint8_t> out;
  put16(out, 0);
  put16(out, 1);  // An icon.
  put16(out, static_cast<int>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const IconImage& image : images) {
    out.push_back(static_cast<std::uint8_t>(image.size));
    out.push_back(static_cast<std::uint8_t>(image.size));
    out.push_back(static_cast<std::uint8_t>(1 << image.bitsPerPixel));
    out.push_back(0);
    put16(out, 1);
    put16(out, image.bitsPerPixel);
    put32(out, static_cast<std::uint32_t>(image.data.size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(image.data.size());
  }
  for (const IconImage& image : images)
    out.insert(out.end(), image.data.begin(), image.data.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: fine-color-make-icon OUT.ico OUT.cpp PNG-PREFIX [SIZE...]\n";
    return 2;
  }
  try {
    const std::vector<int> large = render(32);
    const std::vector<int> small = render(16);
    const std::vector<std::uint8_t> ico =
        iconFile({encode(large, 32, 1), encode(large, 32, 4), encode(small, 16, 4)});
    assets::writeBinary(argv[1], ico);
    assets::writeEmbedded(argv[2], "programIcon", ico);
    {
      std::ofstream out(argv[2], std::ios::app);
      writeDecoded(out,
                   {{32, decoded(large, 1)}, {32, decoded(large, 4)}, {16, decoded(small, 4)}});
      if (!out.flush())
        throw std::runtime_error("cannot write " + std::string(argv[2]));
    }
    for (int i = 4; i < argc; ++i) {
      const int size = std::stoi(argv[i]);
      const std::string path = std::string(argv[3]) + "-" + std::to_string(size) + ".png";
      writePng(path, render(size), size);
    }
  } catch (const std::exception& e) {
    std::cerr << "fine-color-make-icon: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
