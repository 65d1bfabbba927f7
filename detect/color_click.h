#pragma once

// The red-region detection behind the "Fine color" button.
//
// One run samples the picture in Picture1 at every third pixel in both directions, starting at
// (1, 1); paints a black dot into Picture2 for each red sample and a white dot for every other
// one; keeps the bounding box of the red samples in the window's fields minx, miny, maxx and
// maxy; draws that box in red into Picture2; and writes the four bounds into the window title.
//
// The run reaches the window only through the checked calls of the forms services, so the
// first failure ends it with an error, which it does not handle. Whatever it holds is given
// back on the way out: the window and control references are counted handles, and the title
// text is an owned string.

#include <concepts>
#include <limits>
#include <string>

#include "forms/controls.h"
#include "forms/convert.h"
#include "forms/fpcheck.h"
#include "forms/held.h"
#include "forms/types.h"

namespace detect {

// What the detection needs of its window: the four 16-bit fields, the two picture boxes, each
// fetched as a counted reference for one call, and the title.
template <class Form>
concept RedRegionForm = forms::Window<Form> && forms::PictureBox<typename Form::PictureBoxType> &&
    requires(Form& form) {
  { form.minx } -> std::same_as<forms::Integer&>;
  { form.miny } -> std::same_as<forms::Integer&>;
  { form.maxx } -> std::same_as<forms::Integer&>;
  { form.maxy } -> std::same_as<forms::Integer&>;
  { form.Picture1() } -> std::same_as<forms::Held<typename Form::PictureBoxType>>;
  { form.Picture2() } -> std::same_as<forms::Held<typename Form::PictureBoxType>>;
};

// A sample is red when its red component is above 200 and green and blue are below 50.
inline bool isRed(forms::Integer r, forms::Integer g, forms::Integer b) {
  // Most samples of a picture fail the first test, so it decides alone, with one branch.
  if (r <= 200) [[likely]]
    return false;
  return g < 50 && b < 50;
}

namespace detail {

// A counter as a Single. In a row whose counters fit an Integer it goes through an Integer on
// the way, which changes nothing, as every Integer is exactly a Single, but tells the optimiser
// that the Single holds a whole number of that range; it can then work out the tests of the
// pixel calls on whole numbers.
template <bool kFitsInteger>
FORMS_HOT forms::Single coordinate(forms::Long counter) {
  if constexpr (kFitsInteger) {
    return static_cast<forms::Single>(forms::toInteger(counter));
  } else {
    return static_cast<forms::Single>(counter);
  }
}

// The samples of one row at y, from x = 1 up to the column bound: each is read, classified and
// marked.
template <bool kFitsInteger, RedRegionForm Form>
FORMS_HOT void sampleRow(Form& form, forms::Long y, forms::Long lastColumn) {
  using forms::Colour;
  using forms::Long;
  using forms::Single;
  using forms::toInteger;

  const Single py = coordinate<kFitsInteger>(y);
  for (Long x = 1; x <= lastColumn; x = forms::addChecked(x, 3)) {
    const Single px = coordinate<kFitsInteger>(x);

    // One read of the pixel for each component. The quotients are divisions truncated
    // towards zero, not shifts, and blue is not masked.
    const forms::Integer r = toInteger(Long{forms::Point(form.Picture1(), px, py) & 255});
    const forms::Integer g = toInteger(Long{(forms::Point(form.Picture1(), px, py) / 256) & 255});
    const forms::Integer b = toInteger(Long{forms::Point(form.Picture1(), px, py) / 65536});

    Colour marker;
    if (isRed(r, g, b)) {
      if (form.minx > x)
        form.minx = toInteger(x);
      if (form.maxx < x)
        form.maxx = toInteger(x);
      if (form.miny > y)
        form.miny = toInteger(y);
      if (form.maxy < y)
        form.maxy = toInteger(y);
      marker = forms::RGB(0, 0, 0);
    } else {
      marker = forms::RGB(255, 255, 255);
    }
    forms::PSet(form.Picture2(), px, py, marker);
  }
}

}  // namespace detail

template <RedRegionForm Form>
void color_Click(Form& form) {
  using forms::Colour;
  using forms::Long;
  using forms::Single;
  using forms::toInteger;

  // The run holds a reference on its window until it ends, however it ends.
  const forms::Held<Form> self(form);

  // Start values, each stored as soon as it is known.
  form.minx = toInteger(forms::ScaleWidth(form.Picture1()));
  form.miny = toInteger(forms::ScaleHeight(form.Picture1()));
  form.maxx = 0;
  form.maxy = 0;

  // The row bound is read once; the column bound afresh at the start of every row.
  const Long lastRow = forms::boundBelow(forms::ScaleHeight(form.Picture1()));
  for (Long y = 1; y <= lastRow; y = forms::addChecked(y, 3)) {
    const Long lastColumn = forms::boundBelow(forms::ScaleWidth(form.Picture1()));
    // Both branches make the same calls with the same values. In a row whose counters stay
    // within the Integer range, as every row does once the start values have fitted an
    // Integer, the counters reach the calls through an Integer, and the conversions of x and
    // y to Integer and the steps of x provably pass; the optimiser sees the test and drops
    // those checks from that copy, which leaves it a loop with no exit but its end. Every
    // other row runs the copy with all its checks.
    constexpr Long kIntegerLargest = std::numeric_limits<forms::Integer>::max();
    if (lastColumn <= kIntegerLargest && y <= kIntegerLargest) {
      detail::sampleRow<true>(form, y, lastColumn);
    } else {
      detail::sampleRow<false>(form, y, lastColumn);
    }
  }

  // The bounding box: top, right, bottom and left edge, in that order.
  const Colour red = forms::RGB(255, 0, 0);
  const Single left = form.minx, top = form.miny, right = form.maxx, bottom = form.maxy;
  forms::Line(form.Picture2(), left, top, right, top, red);
  forms::Line(form.Picture2(), right, top, right, bottom, red);
  forms::Line(form.Picture2(), left, bottom, right, bottom, red);
  forms::Line(form.Picture2(), left, top, left, bottom, red);

  const std::string caption =
      "Minx=" + forms::integerToText(form.minx) + " Maxx=" + forms::integerToText(form.maxx) +
      " Miny=" + forms::integerToText(form.miny) + " Maxy=" + forms::integerToText(form.maxy);
  forms::setCaption(form, caption);
}

}  // namespace detect
