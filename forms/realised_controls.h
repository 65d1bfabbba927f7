#pragma once

// The controls of a realised window, which every realisation builds and looks up the same way:
// made from the window description in tab order, the first of them focused, each button wired
// to its Click handler, and found again by name. A realisation keeps one of these and passes
// its own steps to build(); a control is known to it by its handle (a widget, a window handle,
// an object in memory) and, for a picture box, by the window that shows the box.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/description.h"
#include "forms/form.h"
#include "forms/picture_box.h"
#include "forms/realisation.h"

namespace forms {

// A realisation's steps for build(), which it calls in tab order:
//   steps.pictureBox(description, box) makes the window of a picture box and gives the box its
//     backing image; it returns the control's handle and the box's window;
//   steps.commandButton(description, click) makes a button, whose pressing (by a click or from
//     the keyboard) calls `click`, if it is not empty; it returns the control's handle;
//   steps.follow(previous, handle) puts the control after `previous` in the tab order, or
//     first where `previous` is a default-made handle;
//   steps.focusFirst(handle) gives the first control the focus for when the window opens.
template <class Handle, PictureBoxView BoxWindow>
class RealisedControls {
 public:
  struct Control {
    const ControlDescription* description;
    Handle handle;
    BoxWindow* box;               // For a picture box; null for any other control.
    std::function<void()> click;  // For a button with a Click handler; empty otherwise.

    std::string_view name() const { return description->name; }
    ControlClass kind() const { return description->kind; }
  };

  template <class Steps>
  void build(Form& form, Steps& steps) {
    Handle previous{};
    for (const ControlDescription* c : forms::inTabOrder(form.windowDescription())) {
      Control control{c, Handle{}, nullptr, {}};
      switch (c->kind) {
        case ControlClass::PictureBox:
          std::tie(control.handle, control.box) = steps.pictureBox(*c, form.pictureBox(c->name));
          break;
        case ControlClass::CommandButton:
          if (form.handles(c->name, Event::Click))
            control.click = [&form, name = c->name] { form.raise(name, Event::Click); };
          control.handle = steps.commandButton(*c, control.click);
          break;
      }
      steps.follow(previous, control.handle);
      if (controls_.empty())
        steps.focusFirst(control.handle);
      previous = control.handle;
      controls_.push_back(std::move(control));
    }
  }

  // In tab order.
  const std::vector<Control>& inTabOrder() const { return controls_; }

  // The control of that name; an unknown name raises std::out_of_range.
  const Control& named(std::string_view name) const {
    for (const Control& c : controls_) {
      if (c.name() == name)
        return c;
    }
    throwNoControl(name);
  }
  // The control with that handle, or null.
  const Control* withHandle(Handle handle) const {
    for (const Control& c : controls_) {
      if (c.handle == handle)
        return &c;
    }
    return nullptr;
  }
  // The window of the picture box of that name; a control of another kind raises
  // std::invalid_argument.
  BoxWindow& pictureBox(std::string_view name) const {
    const Control& c = named(name);
    if (c.box == nullptr)
      throw std::invalid_argument(std::string(name) + " is not a picture box");
    return *c.box;
  }
  // The handle of the button of that name; a control of another kind raises
  // std::invalid_argument.
  Handle commandButton(std::string_view name) const {
    const Control& c = named(name);
    if (c.kind() != ControlClass::CommandButton)
      throw std::invalid_argument(std::string(name) + " is not a button");
    return c.handle;
  }

  // Asks the window of the box to show the area that a handler changed.
  void showChanged(const PictureBoxCore& box, const PixelRect& area) const {
    for (const Control& c : controls_) {
      if (c.box != nullptr && &c.box->box() == &box)
        c.box->showChanged(area);
    }
  }

 private:
  std::vector<Control> controls_;
};

}  // namespace forms
