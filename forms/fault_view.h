#pragma once

// The test seam of every realisation. While a window's fault injector is armed, a handler runs
// over a view of the window whose calls pass through the injector before they reach the real
// picture boxes and title; otherwise it runs over the window itself, and the calls cost nothing
// extra. The view of a window is the application's own, as it names the window's fields and
// boxes; it is built on FaultyWindow, which sees every picture box of the description.

#include <string_view>
#include <vector>

#include "forms/description.h"
#include "forms/faults.h"
#include "forms/form.h"
#include "forms/held.h"
#include "forms/picture_box.h"
#include "forms/types.h"

namespace forms {

// A picture box whose calls can be made to fail.
class FaultyPictureBox {
 public:
  FaultyPictureBox(PictureBoxCore& box, FaultInjector& faults) : box_(box), faults_(faults) {}

  std::string_view name() const { return box_.name(); }
  void addRef() { box_.addRef(); }
  void release() { box_.release(); }

  Status getScaleWidth(Single& width) {
    const Status s = faults_.check(Operation::ScaleWidth);
    return failed(s) ? s : box_.getScaleWidth(width);
  }
  Status getScaleHeight(Single& height) {
    const Status s = faults_.check(Operation::ScaleHeight);
    return failed(s) ? s : box_.getScaleHeight(height);
  }
  Status point(Single x, Single y, Colour& colour) {
    const Status s = faults_.check(Operation::Point);
    return failed(s) ? s : box_.point(x, y, colour);
  }
  Status pset(OptionWord option, Single x, Single y, Colour colour) {
    const Status s = faults_.check(Operation::PSet);
    return failed(s) ? s : box_.pset(option, x, y, colour);
  }
  Status line(OptionWord option, Single x1, Single y1, Single x2, Single y2, Colour colour) {
    const Status s = faults_.check(Operation::Line);
    return failed(s) ? s : box_.line(option, x1, y1, x2, y2, colour);
  }

 private:
  PictureBoxCore& box_;
  FaultInjector& faults_;
};

// A window seen through its fault injector: its title, and each picture box of its description.
class FaultyWindow {
 public:
  using PictureBoxType = FaultyPictureBox;

  explicit FaultyWindow(Form& form) : form_(form) {
    for (const ControlDescription& c : form.windowDescription().controls) {
      if (c.kind == ControlClass::PictureBox)
        boxes_.emplace_back(form.pictureBox(c.name), form.faults());
    }
  }

  std::string_view name() const { return form_.name(); }
  void addRef() { form_.addRef(); }
  void release() { form_.release(); }
  Status putCaption(std::string_view text) {
    const Status s = form_.faults().check(Operation::Caption);
    return failed(s) ? s : form_.putCaption(text);
  }

  // The faulty view of the picture box of that name; any other name raises std::out_of_range.
  Held<FaultyPictureBox> pictureBox(std::string_view name) {
    for (FaultyPictureBox& box : boxes_) {
      if (box.name() == name)
        return Held(box);
    }
    throwNoPictureBox(name);
  }

 private:
  Form& form_;
  std::vector<FaultyPictureBox> boxes_;
};

// Runs the handler over the window, or over its faulty view `View` while a fault is armed. The
// handler is generic: it is instantiated for both.
template <class View, class FormClass, class Handler>
void withFaultSeam(FormClass& form, Handler&& handler) {
  if (form.faults().armed()) [[unlikely]] {
    View view(form);
    handler(view);
  } else {
    handler(form);
  }
}

}  // namespace forms
