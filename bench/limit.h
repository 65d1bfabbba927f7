#pragma once

// The limit of a click: the detection written by hand over the real picture boxes, with every
// check that a run makes, but each check that provably holds for a whole row made once for
// the row instead of once for each sample. A row of samples then reads the picture's row,
// classifies, bounds and marks with no test but the classification's; what is left is what
// the forms services would cost if they could see a row at a time. It gives the same pixels,
// changed rectangle, fields and title as a run of detect::color_Click, which the benchmarks
// check.
//
// Hoisted for a row whose counters fit an Integer, which is every row once the start values
// have fitted one (a row that does not is run by the detection's own code, with every check
// on every sample):
//   - the steps of x and its conversions to Integer, which cannot overflow below the row's
//     column bound;
//   - the failed-call checks of Point and PSet, whose boxes never fail them, and the counted
//     references, which give back what they take;
//   - the locate step of both boxes: whether the row lies inside each area, and up to which
//     sample the columns do; past Picture1's width every sample reads -1, and past Picture2's
//     nothing is painted;
//   - the conversions of r, g and b to Integer, which hold for every colour that Point gives
//     (0 to 16777215, or -1);
//   - the changed marks: the first and last painted samples of a row go through PSet, which
//     marks their columns and the row; the columns between them lie inside that range.
// What stays for each sample: the read, the split into r, g and b as the detection makes it,
// the classification, the four bound tests and the dot.

#include <algorithm>
#include <limits>
#include <string>

#include "detect/color_click.h"
#include "forms/colour.h"
#include "forms/controls.h"
#include "forms/convert.h"
#include "forms/fpcheck.h"
#include "forms/held.h"
#include "forms/picture_box.h"
#include "forms/types.h"

namespace bench {

namespace detail {

// Whether a pixel inside the picture is red. A pixel holds the colour 0x00BBGGRR of Point as
// 0xAARRGGBB, so red, green and blue are its bytes 2, 1 and 0, each from 0 to 255, and the
// quotients and masks of the detection are its shifts and masks.
inline bool redPixel(forms::Pixel p) {
  return ((p >> 16) & 255) > 200 && ((p >> 8) & 255) < 50 && (p & 255) < 50;
}

inline constexpr forms::Pixel kBlackDot = forms::toPixel(0);
inline constexpr forms::Pixel kWhiteDot = forms::toPixel(16777215);

// The plain part of a row, one sample at a time: the dots of the samples x = 1 + 3k, k from
// `first` below `end`, of a row that lies inside both boxes; the bounds of each red one, in
// order, through `onRed`(k).
struct PlainRow {
  template <class OnRed>
  void operator()(const forms::Pixel* from, forms::Pixel* to, forms::Long first, forms::Long end,
                  OnRed onRed) const {
    for (forms::Long k = first; k < end; ++k) {
      const forms::Long x = 1 + 3 * k;
      if (redPixel(from[x])) [[unlikely]] {
        onRed(k);
        to[x] = kBlackDot;
      } else {
        to[x] = kWhiteDot;
      }
    }
  }
};

// One row at y, whose counters fit an Integer, over the boxes' images.
template <class Plain, class Form>
void limitRow(Form& form, forms::Long y, forms::Long lastColumn) {
  using forms::Colour;
  using forms::Integer;
  using forms::Long;
  using forms::Pixel;

  forms::PictureBoxCore& source = *form.Picture1();
  forms::PictureBoxCore& target = *form.Picture2();
  const forms::PixelSize sourceSize = source.size(), targetSize = target.size();
  // The samples of the row are x = 1 + 3k for k below `samples`; those below `read` lie
  // inside Picture1, those below `painted` inside Picture2.
  const Long samples = lastColumn >= 1 ? (lastColumn - 1) / 3 + 1 : 0;
  const auto below = [samples, y](forms::PixelSize size) {
    if (y >= size.height)
      return Long{0};
    return std::min(samples, size.width >= 2 ? (size.width - 2) / 3 + 1 : Long{0});
  };
  const Long read = below(sourceSize), painted = below(targetSize);
  const Pixel* const from = read > 0 ? source.pixels() + y * source.stride() : nullptr;
  // The box draws into the realisation's image, which it holds as the pixels that it shows;
  // the limit writes them as the box's pset does.
  Pixel* const to =
      painted > 0 ? const_cast<Pixel*>(target.pixels()) + y * target.stride() : nullptr;

  // The detection's steps 6 and 7 for the sample at x, of colour c: its marker.
  const auto classify = [&form, y](Long x, Colour c) {
    const Integer r = static_cast<Integer>(c & 255);
    const Integer g = static_cast<Integer>((c / 256) & 255);
    const Integer b = static_cast<Integer>(c / 65536);
    if (!detect::isRed(r, g, b))
      return forms::RGB(255, 255, 255);
    if (form.minx > x)
      form.minx = static_cast<Integer>(x);
    if (form.maxx < x)
      form.maxx = static_cast<Integer>(x);
    if (form.miny > y)
      form.miny = static_cast<Integer>(y);
    if (form.maxy < y)
      form.maxy = static_cast<Integer>(y);
    return forms::RGB(0, 0, 0);
  };
  // A sample with the tests of both boxes, and its dot through PSet, which marks it.
  const auto checked = [&](Long k) {
    const Long x = 1 + 3 * k;
    const Colour marker = classify(x, k < read ? forms::fromPixel(from[x]) : -1);
    forms::PSet(form.Picture2(), static_cast<forms::Single>(x), static_cast<forms::Single>(y),
                marker);
  };

  // The first sample, then those inside both boxes up to the last one painted, then the rest.
  Long k = 0;
  if (samples > 0)
    checked(k++);
  const Long plain = std::max(k, std::min(read, painted - 1));
  Plain{}(from, to, k, plain,
          [&](Long red) { classify(1 + 3 * red, forms::fromPixel(from[1 + 3 * red])); });
  for (k = plain; k < samples; ++k)
    checked(k);
}

}  // namespace detail

// A run of the limit, with the plain part of each row made by Plain (PlainRow, or one of the
// kernels of bench/limit_sse2.h).
template <class Plain = detail::PlainRow, class Form>
void runLimit(Form& form) {
  using forms::Long;
  using forms::toInteger;

  const forms::Held<Form> self(form);
  form.minx = toInteger(forms::ScaleWidth(form.Picture1()));
  form.miny = toInteger(forms::ScaleHeight(form.Picture1()));
  form.maxx = 0;
  form.maxy = 0;

  const Long lastRow = forms::boundBelow(forms::ScaleHeight(form.Picture1()));
  for (Long y = 1; y <= lastRow; y = forms::addChecked(y, 3)) {
    const Long lastColumn = forms::boundBelow(forms::ScaleWidth(form.Picture1()));
    constexpr Long kIntegerLargest = std::numeric_limits<forms::Integer>::max();
    if (lastColumn <= kIntegerLargest && y <= kIntegerLargest) {
      detail::limitRow<Plain>(form, y, lastColumn);
    } else {
      detect::detail::sampleRow<false>(form, y, lastColumn);
    }
  }

  const forms::Colour red = forms::RGB(255, 0, 0);
  const forms::Single left = form.minx, top = form.miny, right = form.maxx, bottom = form.maxy;
  forms::Line(form.Picture2(), left, top, right, top, red);
  forms::Line(form.Picture2(), right, top, right, bottom, red);
  forms::Line(form.Picture2(), left, bottom, right, bottom, red);
  forms::Line(form.Picture2(), left, top, left, bottom, red);
  forms::setCaption(form, "Minx=" + forms::integerToText(form.minx) +
                              " Maxx=" + forms::integerToText(form.maxx) +
                              " Miny=" + forms::integerToText(form.miny) +
                              " Maxy=" + forms::integerToText(form.maxy));
}

}  // namespace bench
