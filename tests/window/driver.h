#pragma once

// What the window suite needs from a realisation to drive a window as a person would and to see
// what it shows. Each realisation implements it once, in its own folder, over its real windows
// (fine-color-window-driver), and the suite runs the same tests on every one of them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/description.h"
#include "forms/form.h"
#include "tests/support/expected_pixels.h"

namespace windowdriver {

enum class Key { Tab, Space, Return, Escape };

class Driver {
 public:
  virtual ~Driver() = default;

  // The window's client area on the screen, in pixels.
  virtual forms::PixelRect clientArea() = 0;
  // A control's outer rectangle, frame included, in pixels of the client area.
  virtual forms::PixelRect controlRect(std::string_view control) = 0;
  // A picture box's inner area, in pixels of the client area.
  virtual forms::PixelRect innerRect(std::string_view box) = 0;
  // The title that the window shows.
  virtual std::string title() = 0;
  // The name of the control that has the focus; empty for none.
  virtual std::string focused() = 0;
  // The pixels that a picture box's inner area shows now, one per pixel of the box.
  virtual testsupport::RgbImage shown(std::string_view box) = 0;
  // The colour of an empty picture box.
  virtual std::uint32_t face() = 0;

  // A click with the mouse on a control, or on an empty part of the window for an empty name,
  // and everything that follows from it, an error report included.
  virtual void click(std::string_view control) = 0;
  // A key pressed and released on the control that has the focus, and what follows from it.
  virtual void key(Key key) = 0;
  // How many error reports the user has been shown since the window opened, each closed as
  // the user would close it; the text of the last.
  virtual int errorReports() = 0;
  virtual std::string lastErrorReport() = 0;
  // The results that the window announced to assistive technologies since it opened, oldest
  // first (forms/realisation.h, FormRealisation::announceResult).
  virtual std::vector<std::string> announcements() = 0;
};

// Builds the realisation's window for the window object of the project, shows it and waits
// until it has the focus. The window object must outlive the driver.
std::unique_ptr<Driver> openWindow(forms::Form& form, const forms::ProjectDescription& project);

}  // namespace windowdriver
