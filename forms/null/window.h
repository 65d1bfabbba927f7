#pragma once

// The null realisation: a window object's window built in memory from the same description as
// on any screen, with nothing shown anywhere. Its controls have their places and sizes, its
// picture boxes a backing image and a screen copy into which only the areas that the window
// object shows are copied, and its title what the window object last showed. Its event loop is
// a queue of input that a test fills and steps through: clicks, keys, a request to close.
// Input made while a handler runs waits in the queue, as it does on a screen.

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/colour.h"
#include "forms/form.h"
#include "forms/picture_box.h"
#include "forms/realisation.h"
#include "forms/realised_controls.h"

namespace forms::null {

// The keys that the window handles: Tab and Shift+Tab move the focus along the tab order,
// Space presses the focused button; Return and Escape press nothing, as the window has neither
// a default nor a cancel button.
enum class Key { Tab, ShiftTab, Space, Return, Escape };

// The background of the window and of an empty picture box.
inline constexpr Pixel kFace = 0xFFF0F0F0;

// A control in memory: its place in the window's client area and whether it has the focus.
struct Control {
  std::string_view name;
  ControlClass kind;
  PixelRect rect;  // Outer, in client pixels.
  std::string caption;
};

// A picture box in memory: the backing image that the shared box draws into, and the copy of
// it that is shown.
class PictureBoxScreen {
 public:
  explicit PictureBoxScreen(PictureBoxCore& box);
  PictureBoxScreen(const PictureBoxScreen&) = delete;
  PictureBoxScreen& operator=(const PictureBoxScreen&) = delete;

  PictureBoxCore& box() const { return box_; }
  Control& control() { return control_; }
  const Control& control() const { return control_; }
  // The inner area, in client pixels.
  PixelRect inner() const;
  PixelSize size() const { return size_; }
  // What the box shows, row after row of size().width pixels.
  const std::vector<Pixel>& shown() const { return screen_; }

  // Copies the area of the backing image to the screen copy.
  void showChanged(const PixelRect& area);

 private:
  PictureBoxCore& box_;
  Control control_;
  PixelSize size_;
  std::vector<Pixel> image_;
  std::vector<Pixel> screen_;
};

class FormWindow final : public RealisedWindow {
 public:
  // Builds the window for the window object, which must outlive it. `programName` begins the
  // line of an error report on standard error.
  FormWindow(Form& form, std::string_view programName);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  Form& form() const { return form_; }

  void open() override;
  // Whether the window is open: after open() and before a request to close has been handled.
  bool isOpen() const { return open_; }

  // Input, queued until step() handles it. A click on a control gives it the focus, and on a
  // button presses it; a click on an empty part of the window (an empty name) does nothing.
  void click(std::string_view control);
  // A key pressed on the control that has the focus.
  void key(Key key);
  // A request to close the window, as from its frame.
  void close();
  // Handles the oldest input that waits; false if none did.
  bool step();
  // Handles input until none waits or the window is closed.
  void runUntilIdle();

  // What the window shows.
  const std::string& title() const { return title_; }
  PixelRect clientRect() const;
  // The control with the focus; empty for none.
  std::string_view focused() const;
  std::vector<std::string_view> tabOrder() const;
  const Control& control(std::string_view name) const;
  const PictureBoxScreen& pictureBox(std::string_view name) const;
  // The errors reported, oldest first.
  const std::vector<ErrorReport>& reports() const { return reports_; }
  // The results announced, oldest first.
  const std::vector<std::string>& announcements() const { return announcements_; }

 private:
  struct Input {
    enum class Kind { Click, Key, Close } kind;
    std::string control;
    Key key;
  };
  using Controls = RealisedControls<Control*, PictureBoxScreen>;
  class ControlSteps;

  Status showCaption(std::string_view text) override;
  void showChanged(PictureBoxCore& box, const PixelRect& area) override;
  void reportError(const ErrorReport& report) override;
  void announceResult(std::string_view text) override;

  void handle(const Input& input);
  void press(const Controls::Control& control);
  void moveFocus(bool backwards);

  Form& form_;
  std::string programName_;
  std::string title_;
  bool open_ = false;
  Control* focus_ = nullptr;
  std::deque<Input> queue_;
  std::vector<ErrorReport> reports_;
  std::vector<std::string> announcements_;
  std::vector<std::unique_ptr<Control>> buttons_;
  std::vector<std::unique_ptr<PictureBoxScreen>> boxes_;
  Controls controls_;
};

}  // namespace forms::null
