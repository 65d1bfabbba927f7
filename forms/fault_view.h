#pragma once

// The test seam of every realisation. While a window's fault injector is armed, a handler runs
// over a view of the window whose calls pass through the injector before they reach the real
// picture boxes and title; otherwise it runs over the window itself, and the calls cost nothing
// extra.

#include <string_view>

#include "forms/faults.h"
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

// A window seen through its fault injector: the same fields, boxes and title.
template <class FormClass>
class FaultyForm {
 public:
  using PictureBoxType = FaultyPictureBox;

  explicit FaultyForm(FormClass& form)
      : minx(form.minx),
        miny(form.miny),
        maxx(form.maxx),
        maxy(form.maxy),
        form_(form),
        picture1_(*form.Picture1(), form.faults()),
        picture2_(*form.Picture2(), form.faults()) {}

  Integer& minx;
  Integer& miny;
  Integer& maxx;
  Integer& maxy;

  std::string_view name() const { return form_.name(); }
  void addRef() { form_.addRef(); }
  void release() { form_.release(); }
  Status putCaption(std::string_view text) {
    const Status s = form_.faults().check(Operation::Caption);
    return failed(s) ? s : form_.putCaption(text);
  }
  Held<FaultyPictureBox> Picture1() { return Held(picture1_); }
  Held<FaultyPictureBox> Picture2() { return Held(picture2_); }

 private:
  FormClass& form_;
  FaultyPictureBox picture1_;
  FaultyPictureBox picture2_;
};

// Runs the handler over the window, or over its faulty view while a fault is armed. The
// handler is generic: it is instantiated for both.
template <class FormClass, class Handler>
void withFaultSeam(FormClass& form, Handler&& handler) {
  if (form.faults().armed()) [[unlikely]] {
    FaultyForm<FormClass> view(form);
    handler(view);
  } else {
    handler(form);
  }
}

}  // namespace forms
