#pragma once

// The main window: the source picture in Picture1, the output box Picture2 below it, and the
// "Fine color" button to the right, whose Click runs the red-region detection. The same window
// object serves every realisation; only the realisation that puts it on the screen differs.

#include "forms/description.h"
#include "forms/form.h"
#include "forms/held.h"
#include "forms/picture_box.h"
#include "forms/types.h"

class Form1 final : public forms::Form {
 public:
  using PictureBoxType = forms::PictureBoxCore;

  Form1();

  // The project description that starts the program with this window.
  static const forms::ProjectDescription& project();
  // The window description it is built from.
  static const forms::WindowDescription& description();

  // The form-level fields, in this order, also readable and writable as the window's
  // properties of the same names. Only the detection writes them.
  forms::Integer minx = 0;
  forms::Integer miny = 0;
  forms::Integer maxx = 0;
  forms::Integer maxy = 0;

  forms::Held<forms::PictureBoxCore> Picture1() { return forms::Held(picture1_); }
  forms::Held<forms::PictureBoxCore> Picture2() { return forms::Held(picture2_); }

 private:
  // Click of the button color. It is defined in one of two files, color_click.cpp for the
  // program and color_click_seam.cpp for the tests.
  void color_Click();

  // The window's event connections: only the Click of color has a handler; no other event of
  // the window or of its controls runs program code.
  static const forms::EventConnection<Form1> kEvents[1];
  static const forms::FieldDescription<Form1> kFields[4];

  // The boxes are held here, inside the window object, rather than made by the window (see
  // forms::Form::BoxesHeldByWindow): the detection's loops then read their fields once.
  forms::PictureBoxCore picture1_;
  forms::PictureBoxCore picture2_;
};
