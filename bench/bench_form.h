#pragma once

// A window for the benchmarks: the detection's fields and two picture boxes of any size over
// backing images in memory, without the rest of Form1.

#include <string>
#include <string_view>
#include <vector>

#include "forms/colour.h"
#include "forms/description.h"
#include "forms/held.h"
#include "forms/picture_box.h"
#include "forms/types.h"

class BenchForm {
 public:
  using PictureBoxType = forms::PictureBoxCore;

  explicit BenchForm(forms::PixelSize size)
      : descriptions_{describe("Picture1", size), describe("Picture2", size)},
        picture1_(descriptions_[0]),
        picture2_(descriptions_[1]),
        pixels1_(static_cast<std::size_t>(size.width) * size.height),
        pixels2_(pixels1_.size()) {
    picture1_.attach(pixels1_.data(), size.width, size, 0xFF0080FFu);  // Light blue.
    picture2_.attach(pixels2_.data(), size.width, size, 0xFFC0C0C0u);
    // A red square in the middle, a quarter of each side.
    for (int y = size.height * 3 / 8; y < size.height * 5 / 8; ++y) {
      for (int x = size.width * 3 / 8; x < size.width * 5 / 8; ++x) {
        pixels1_[static_cast<std::size_t>(y) * size.width + x] = 0xFFFF0000u;
      }
    }
  }

  forms::Integer minx = 0, miny = 0, maxx = 0, maxy = 0;
  std::string caption;

  std::string_view name() const { return "Form1"; }
  void addRef() { ++held_; }
  void release() { --held_; }
  forms::Status putCaption(std::string_view text) {
    caption = text;
    return forms::kOk;
  }
  forms::Held<forms::PictureBoxCore> Picture1() { return forms::Held(picture1_); }
  forms::Held<forms::PictureBoxCore> Picture2() { return forms::Held(picture2_); }

 private:
  static forms::ControlDescription describe(std::string_view name, forms::PixelSize size) {
    const int frame = forms::kFrameWidth * forms::kTwipsPerPixel;
    return {name,
            forms::ControlClass::PictureBox,
            "",
            {0, 0, size.width * forms::kTwipsPerPixel + 2 * frame,
             size.height * forms::kTwipsPerPixel + 2 * frame},
            0,
            forms::ScaleMode::Pixels,
            nullptr,
            false,
            "",
            ""};
  }

  int held_ = 0;
  forms::ControlDescription descriptions_[2];
  forms::PictureBoxCore picture1_;
  forms::PictureBoxCore picture2_;
  std::vector<forms::Pixel> pixels1_, pixels2_;
};
