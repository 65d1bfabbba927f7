#pragma once

// A window object as a web page: a box of CSS pixels with a caption bar above it, a canvas in a
// sunken frame for each picture box and a button for each command button, in tab order. The
// backing image of each picture box lives here, in the module's memory; only the part that a
// handler changed is put on its canvas, turned into the canvas's order of bytes here, where it
// is cheap, rather than in the page's script. An error that left a handler goes to the
// console and to a modal dialog, and the page goes on.

#include <cstdint>
#include <string_view>
#include <vector>

#include "forms/colour.h"
#include "forms/form.h"

namespace forms::web {

class PageWindow final : private FormRealisation {
 public:
  // Builds the page's window for the window object, which must outlive it.
  PageWindow(Form& form, std::string_view programName);
  ~PageWindow();
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  Form& form() const { return form_; }

  // Raises the Click of the control that the page numbered `id`; an unknown id raises nothing.
  void click(int id);

 private:
  struct Box {
    PictureBoxCore* core;
    int id;
    std::vector<Pixel> image;
  };

  // Shows an area of a box's image on its canvas.
  void show(const Box& box, const PixelRect& area);

  Status showCaption(std::string_view text) override;
  void showChanged(PictureBoxCore& box, const PixelRect& area) override;
  void reportError(const ErrorReport& report) noexcept override;

  Form& form_;
  std::string programName_;
  // The controls by the ids the page knows them by: their index in the tab order.
  std::vector<std::string_view> controls_;
  std::vector<Box> boxes_;
  // The area being shown, in the canvas's order of bytes.
  std::vector<std::uint32_t> staging_;
};

}  // namespace forms::web
