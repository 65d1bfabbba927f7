#pragma once

// The services that the detection needs from a picture box and from a window, and the checked
// calls over them. A realisation returns a status from every call; the calls below turn a
// failure status into the error that belongs to it, so that code above them reads as a plain
// sequence of operations.
//
// The interfaces are concepts rather than virtual classes: a run makes tens of thousands of
// pixel calls, and the concrete surface type lets each one compile down to a few instructions.

#include <concepts>
#include <string_view>

#include "forms/errors.h"
#include "forms/held.h"
#include "forms/types.h"

namespace forms {

// Anything that can be held by a counted reference.
template <class T>
concept Counted = requires(T& object) {
  object.addRef();
  object.release();
};

// A picture box: its inner area's size in its scale unit, and pixel and line drawing in it.
template <class Box>
concept PictureBox = Counted<Box> &&
    requires(Box& box, Single x, Single y, Colour colour, Single& dimension, Colour& read) {
  { box.name() } -> std::convertible_to<std::string_view>;
  { box.getScaleWidth(dimension) } -> std::same_as<Status>;
  { box.getScaleHeight(dimension) } -> std::same_as<Status>;
  { box.point(x, y, read) } -> std::same_as<Status>;
  { box.pset(kPSetPlain, x, y, colour) } -> std::same_as<Status>;
  { box.line(kLinePlain, x, y, x, y, colour) } -> std::same_as<Status>;
};

// A window: its title.
template <class Win>
concept Window = Counted<Win> && requires(Win& window, std::string_view text) {
  { window.name() } -> std::convertible_to<std::string_view>;
  { window.putCaption(text) } -> std::same_as<Status>;
};

inline constexpr std::string_view kPictureBoxInterface = "PictureBox";
inline constexpr std::string_view kWindowInterface = "Form";

// The width of the box's inner area in its scale unit.
template <PictureBox Box>
FORMS_HOT Single ScaleWidth(const Held<Box>& box) {
  Single width = 0;
  checkCall(box->getScaleWidth(width), box->name(), kPictureBoxInterface, "ScaleWidth");
  return width;
}

// The height of the box's inner area in its scale unit.
template <PictureBox Box>
FORMS_HOT Single ScaleHeight(const Held<Box>& box) {
  Single height = 0;
  checkCall(box->getScaleHeight(height), box->name(), kPictureBoxInterface, "ScaleHeight");
  return height;
}

// The colour shown at (x, y).
template <PictureBox Box>
FORMS_HOT Colour Point(const Held<Box>& box, Single x, Single y) {
  Colour colour = 0;
  checkCall(box->point(x, y, colour), box->name(), kPictureBoxInterface, "Point");
  return colour;
}

// Gives the pixel at (x, y) the colour.
template <PictureBox Box>
FORMS_HOT void PSet(const Held<Box>& box, Single x, Single y, Colour colour) {
  checkCall(box->pset(kPSetPlain, x, y, colour), box->name(), kPictureBoxInterface, "PSet");
}

// Draws a straight line from (x1, y1) to (x2, y2) in the colour.
template <PictureBox Box>
FORMS_HOT void Line(const Held<Box>& box, Single x1, Single y1, Single x2, Single y2,
                    Colour colour) {
  checkCall(box->line(kLinePlain, x1, y1, x2, y2, colour), box->name(), kPictureBoxInterface,
            "Line");
}

// Shows the text as the window's title.
template <Window Win>
void setCaption(Win& window, std::string_view text) {
  checkCall(window.putCaption(text), window.name(), kWindowInterface, "Caption");
}

}  // namespace forms
