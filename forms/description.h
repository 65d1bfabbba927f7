#pragma once

// The constant tables from which the runtime starts the program and builds its windows. A
// window description lists the window's properties, then its controls with their class,
// caption, rectangle, tab index, scale and picture. Positions and sizes are in twips, 15 to
// the pixel. Every realisation builds its windows from these same tables.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "forms/icon_image.h"

namespace forms {

class Form;

inline constexpr int kTwipsPerPixel = 15;

// The platform's standard sunken frame of a picture box, in pixels on each side. The outer
// rectangles of the description include it; every realisation draws it that wide.
inline constexpr int kFrameWidth = 2;

// Twips to pixels; the tables hold only whole pixels, which the build checks.
constexpr int pixels(int twips) {
  return twips / kTwipsPerPixel;
}
constexpr bool wholePixels(int twips) {
  return twips % kTwipsPerPixel == 0;
}

enum class ControlClass { PictureBox, CommandButton };

enum class ScaleMode { None = 0, Twips = 1, Pixels = 3 };

struct Rect {
  int left, top, width, height;  // Twips.
  constexpr bool whole() const {
    return wholePixels(left) && wholePixels(top) && wholePixels(width) && wholePixels(height);
  }
};

// A rectangle in pixels, as the realisations place things on the screen.
struct PixelRect {
  int left, top, width, height;
  bool operator==(const PixelRect&) const = default;
};

constexpr PixelRect toPixels(const Rect& r) {
  return {pixels(r.left), pixels(r.top), pixels(r.width), pixels(r.height)};
}

struct ControlDescription {
  std::string_view name;
  ControlClass kind;
  std::string_view caption;
  Rect rect;
  int tabIndex;
  ScaleMode scaleMode;
  // A picture file shown unscaled at the inner area's top left; empty for none.
  std::span<const std::uint8_t> (*picture)();
  bool autoSize;
  // What a screen reader says of the control: its name and what it shows or does.
  std::string_view accessibleName;
  std::string_view accessibleDescription;
};

struct WindowDescription {
  std::string_view name;
  std::string_view caption;
  Rect clientRect;  // The client area on the screen: its top left and its size.
  ScaleMode scaleMode;
  // The images of the window's icon, decoded; none for no icon.
  std::span<const IconImage> (*icon)();
  // What a screen reader says of the window, besides its title.
  std::string_view accessibleDescription;
  std::span<const ControlDescription> controls;
};

// The window's controls in tab order: by tab index, and in the description's order where two
// have the same index. Every realisation builds the controls in this order.
inline std::vector<const ControlDescription*> inTabOrder(const WindowDescription& window) {
  std::vector<const ControlDescription*> controls;
  for (const ControlDescription& c : window.controls)
    controls.push_back(&c);
  std::stable_sort(controls.begin(), controls.end(),
                   [](auto* a, auto* b) { return a->tabIndex < b->tabIndex; });
  return controls;
}

// Raises the error of a lookup by a control's name that the window does not have.
[[noreturn]] inline void throwNoControl(std::string_view name) {
  throw std::out_of_range("no control named " + std::string(name));
}

// The control of that name; an unknown name raises std::out_of_range.
inline const ControlDescription& controlNamed(const WindowDescription& window,
                                              std::string_view name) {
  for (const ControlDescription& c : window.controls) {
    if (c.name == name)
      return c;
  }
  throwNoControl(name);
}

enum class ThreadingModel { SingleThreaded };

struct ProjectDescription {
  std::string_view name;             // The program's name, as typed to start it.
  std::string_view version;          // As --version prints it.
  std::string_view summary;          // One line for --help.
  std::string_view desktopFileName;  // The application id.
  ThreadingModel threading;
  // Creates the start-up window object; the runtime realises it on screen, shows it and runs
  // the message loop.
  std::unique_ptr<Form> (*createStartupForm)();
};

}  // namespace forms
