#include "forms/null/window.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace forms::null {

PictureBoxScreen::PictureBoxScreen(PictureBoxCore& box)
    : box_(box),
      control_{box.name(), ControlClass::PictureBox, {}, {}},
      size_(box.innerSize(kFrameWidth)) {
  const PixelRect outer = toPixels(box.description().rect);
  control_.rect = {outer.left, outer.top, size_.width + 2 * kFrameWidth,
                   size_.height + 2 * kFrameWidth};
  const auto count = static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height);
  image_.assign(count, kFace);
  box.attach(image_.data(), size_.width, size_, kFace);
  screen_ = image_;
}

PixelRect PictureBoxScreen::inner() const {
  return {control_.rect.left + kFrameWidth, control_.rect.top + kFrameWidth, size_.width,
          size_.height};
}

void PictureBoxScreen::showChanged(const PixelRect& area) {
  const int right = std::min(area.left + area.width, size_.width);
  const int bottom = std::min(area.top + area.height, size_.height);
  for (int y = std::max(area.top, 0); y < bottom; ++y) {
    const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.width);
    const int left = std::max(area.left, 0);
    if (left < right)
      std::copy(image_.begin() + row + left, image_.begin() + row + right,
                screen_.begin() + row + left);
  }
}

// How the window makes its controls, which the shared build calls in tab order.
class FormWindow::ControlSteps {
 public:
  FormWindow& window;

  std::pair<Control*, PictureBoxScreen*> pictureBox(const ControlDescription&,
                                                    PictureBoxCore& box) {
    window.boxes_.push_back(std::make_unique<PictureBoxScreen>(box));
    PictureBoxScreen* made = window.boxes_.back().get();
    return {&made->control(), made};
  }

  Control* commandButton(const ControlDescription& c, const std::function<void()>&) {
    window.buttons_.push_back(std::make_unique<Control>(
        Control{c.name, ControlClass::CommandButton, toPixels(c.rect), std::string(c.caption)}));
    return window.buttons_.back().get();
  }

  // The tab order is that of the controls.
  void follow(Control*, Control*) {}

  void focusFirst(Control* control) { window.focus_ = control; }
};

FormWindow::FormWindow(Form& form, std::string_view programName)
    : form_(form), programName_(programName), title_(form.caption()) {
  ControlSteps steps{*this};
  controls_.build(form, steps);
  form.realise(this);
}

FormWindow::~FormWindow() {
  form_.realise(nullptr);
}

void FormWindow::open() {
  open_ = true;
}

void FormWindow::click(std::string_view control) {
  queue_.push_back({Input::Kind::Click, std::string(control), Key::Tab});
}

void FormWindow::key(Key key) {
  queue_.push_back({Input::Kind::Key, {}, key});
}

void FormWindow::close() {
  queue_.push_back({Input::Kind::Close, {}, Key::Tab});
}

bool FormWindow::step() {
  if (queue_.empty())
    return false;
  const Input input = std::move(queue_.front());
  queue_.pop_front();
  handle(input);
  return true;
}

void FormWindow::runUntilIdle() {
  while (open_ && step()) {
  }
}

void FormWindow::handle(const Input& input) {
  if (!open_)
    return;
  switch (input.kind) {
    case Input::Kind::Click: {
      if (input.control.empty())
        return;
      const Controls::Control& c = controls_.named(input.control);
      focus_ = c.handle;
      press(c);
      return;
    }
    case Input::Kind::Key: {
      if (input.key == Key::Tab || input.key == Key::ShiftTab) {
        moveFocus(input.key == Key::ShiftTab);
      } else if (input.key == Key::Space && focus_ != nullptr) {
        press(*controls_.withHandle(focus_));
      }
      return;
    }
    case Input::Kind::Close:
      // No handler runs on closing; the window is gone, and with it the event loop ends.
      open_ = false;
      return;
  }
}

void FormWindow::press(const Controls::Control& control) {
  if (control.click)
    control.click();
}

void FormWindow::moveFocus(bool backwards) {
  const std::vector<Controls::Control>& controls = controls_.inTabOrder();
  if (controls.empty())
    return;
  const auto count = static_cast<std::ptrdiff_t>(controls.size());
  std::ptrdiff_t at = backwards ? 0 : -1;
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    if (controls[static_cast<std::size_t>(i)].handle == focus_)
      at = i;
  }
  const std::ptrdiff_t next = ((at + (backwards ? -1 : 1)) % count + count) % count;
  focus_ = controls[static_cast<std::size_t>(next)].handle;
}

PixelRect FormWindow::clientRect() const {
  return toPixels(form_.windowDescription().clientRect);
}

std::string_view FormWindow::focused() const {
  return focus_ != nullptr ? focus_->name : std::string_view();
}

std::vector<std::string_view> FormWindow::tabOrder() const {
  std::vector<std::string_view> order;
  for (const Controls::Control& c : controls_.inTabOrder())
    order.push_back(c.name());
  return order;
}

const Control& FormWindow::control(std::string_view name) const {
  return *controls_.named(name).handle;
}

const PictureBoxScreen& FormWindow::pictureBox(std::string_view name) const {
  return controls_.pictureBox(name);
}

Status FormWindow::showCaption(std::string_view text) {
  title_ = text;
  return kOk;
}

void FormWindow::showChanged(PictureBoxCore& box, const PixelRect& area) {
  controls_.showChanged(box, area);
}

void FormWindow::reportError(const ErrorReport& report) {
  writeErrorLine(programName_, report);
  reports_.push_back(report);
}

void FormWindow::announceResult(std::string_view text) {
  announcements_.emplace_back(text);
}

}  // namespace forms::null
