#pragma once

// The main window: the source picture in Picture1, the output box Picture2 below it, and the
// "Fine color" button to the right, whose Click runs the red-region detection.

#include <QtGlobal>
#include <memory>

#include "forms/held.h"
#include "forms/qt/description.h"
#include "forms/qt/form.h"
#include "forms/qt/picture_box.h"
#include "forms/types.h"

class Form1 final : public forms::Form {
  Q_OBJECT
  // The bounds of the last run, readable and writable as properties of the window.
  Q_PROPERTY(qint16 minx MEMBER minx)
  Q_PROPERTY(qint16 miny MEMBER miny)
  Q_PROPERTY(qint16 maxx MEMBER maxx)
  Q_PROPERTY(qint16 maxy MEMBER maxy)

 public:
  using PictureBoxType = forms::PictureBoxWidget;

  Form1();

  // The project description that starts the program with this window.
  static const forms::ProjectDescription& project();
  // The window description it is built from.
  static const forms::WindowDescription& description();

  // The form-level fields, in this order. Only the detection writes them.
  forms::Integer minx = 0;
  forms::Integer miny = 0;
  forms::Integer maxx = 0;
  forms::Integer maxy = 0;

  forms::Held<forms::PictureBoxWidget> Picture1() { return forms::Held(*picture1_); }
  forms::Held<forms::PictureBoxWidget> Picture2() { return forms::Held(*picture2_); }

 private:
  // Click of the button color.
  void color_Click();

  // The window's event connections: only the Click of color has a handler; no other event of
  // the window or of its controls runs program code.
  static const forms::EventConnection<Form1> kEvents[1];

  forms::PictureBoxWidget* picture1_;
  forms::PictureBoxWidget* picture2_;
};
