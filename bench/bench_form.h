#pragma once

// A window for the benchmarks: the detection's fields and two picture boxes of the Qt
// realisation, of any size, without the rest of Form1.

#include <QColor>
#include <QImage>
#include <string>
#include <string_view>

#include "forms/held.h"
#include "forms/qt/picture_box.h"
#include "forms/types.h"

class BenchForm {
 public:
  using PictureBoxType = forms::PictureBoxWidget;

  explicit BenchForm(QSize size) : picture1_("Picture1", nullptr), picture2_("Picture2", nullptr) {
    QImage source(size, QImage::Format_RGB32);
    source.fill(QColor(0, 128, 255));
    // A red square in the middle, a quarter of each side.
    for (int y = size.height() * 3 / 8; y < size.height() * 5 / 8; ++y) {
      for (int x = size.width() * 3 / 8; x < size.width() * 5 / 8; ++x) {
        source.setPixel(x, y, qRgb(255, 0, 0));
      }
    }
    picture1_.setPicture(source, true);
    picture2_.setInnerSize(size, Qt::lightGray);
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
  forms::Held<forms::PictureBoxWidget> Picture1() { return forms::Held(picture1_); }
  forms::Held<forms::PictureBoxWidget> Picture2() { return forms::Held(picture2_); }

 private:
  int held_ = 0;
  forms::PictureBoxWidget picture1_;
  forms::PictureBoxWidget picture2_;
};
