#pragma once

// A window object as a web page: a box of CSS pixels with a caption bar above it, a canvas in a
// sunken frame for each picture box and a button for each command button, in tab order, made
// from the window's markup (forms/web/markup.h): the page's own, if it has the window, or put
// in. The backing image of each picture box lives here, in the module's memory; only the part that
// a handler changed is put on its canvas, turned into the canvas's order of bytes here, where it is
// cheap, rather than in the page's script. The result of every finished run goes to the page's
// live region, for a screen reader. An error that left a handler goes to the console and to a
// modal dialog, and the page goes on.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/colour.h"
#include "forms/form.h"
#include "forms/picture_box.h"
#include "forms/realisation.h"
#include "forms/realised_controls.h"

namespace forms::web {

// The face colour of the page, which an empty picture box shows.
inline constexpr Pixel kFace = 0xFFF0F0F0u;

// A picture box's canvas: the backing image that the shared box draws into, which it puts on
// the canvas that the page knows by `id`.
class PictureBoxCanvas {
 public:
  PictureBoxCanvas(PictureBoxCore& box, int id);
  PictureBoxCanvas(const PictureBoxCanvas&) = delete;
  PictureBoxCanvas& operator=(const PictureBoxCanvas&) = delete;

  PictureBoxCore& box() const { return box_; }
  PixelSize size() const { return size_; }
  // Puts the area of the backing image on the canvas.
  void showChanged(const PixelRect& area);

 private:
  PictureBoxCore& box_;
  int id_;
  PixelSize size_;
  std::vector<Pixel> image_;
  // The area being shown, in the canvas's order of bytes.
  std::vector<std::uint32_t> staging_;
};

class PageWindow final : public RealisedWindow {
 public:
  // Builds the page's window for the window object, which must outlive it. `programName`
  // begins the line of an error report on the console.
  PageWindow(Form& form, std::string_view programName);
  ~PageWindow() override;
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  Form& form() const { return form_; }

  // Gives the first control the focus; the window is up.
  void open() override;

  // The page's window, if one is up: the page's entry points reach it here.
  static PageWindow* current() { return current_; }
  // A press of the button that the page numbered `id`, by a click or the Space key; an id of no
  // button with a handler does nothing.
  void press(int id);
  // The results announced, oldest first, as the page was given them.
  const std::vector<std::string>& announcements() const { return announcements_; }

 private:
  // The controls are known to the page by their place in the tab order.
  using Controls = RealisedControls<int, PictureBoxCanvas>;
  class ControlSteps;

  Status showCaption(std::string_view text) override;
  void showChanged(PictureBoxCore& box, const PixelRect& area) override;
  void reportError(const ErrorReport& report) override;
  void announceResult(std::string_view text) override;

  static PageWindow* current_;
  Form& form_;
  std::string programName_;
  std::vector<std::unique_ptr<PictureBoxCanvas>> boxes_;
  Controls controls_;
  std::vector<std::string> announcements_;
};

}  // namespace forms::web
