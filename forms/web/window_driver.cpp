// The window suite's driver of the web realisation. The suite runs in the page itself, in
// Chromium (forms/web/tests/window_suite.js serves it and reads its output), and reads what the
// page shows from the page's elements. A script cannot make input that the browser trusts, so the
// driver does what the browser does for the user's input: a click is the element's click; Tab
// moves the focus to the next control in the page's order, round to the first, as the browser
// does after its own controls; Space presses a focused button; Return is offered to the page
// first, which refuses it for the button, and presses the button only if the page lets it;
// Escape does nothing. The browser test (forms/web/tests/browser_test.js) makes the same input with
// the real mouse and keyboard. The scripts below are read by the C++ preprocessor first, so
// they compare with == and quote with ".

#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/web/window.h"
#include "tests/window/driver.h"

namespace {

// clang-format off
// Writes the rectangle of an element, in CSS pixels: the client area's in the page
// (which = 0), a control's outer one in the client area (1), a picture box's inner area in the
// client area (2).
EM_JS(void, driverRect, (const char* id, int which, int* out), {
  var element = id ? document.getElementById(UTF8ToString(id)) : null;
  var client = document.getElementById("client");
  var c = client.getBoundingClientRect();
  var r;
  if (which == 0) {
    r = {
      x : c.left + client.clientLeft,
      y : c.top + client.clientTop,
      w : client.clientWidth,
      h : client.clientHeight
    };
  } else {
    var box = element.tagName == "CANVAS" ? element.parentElement : element;
    var e = (which == 1 ? box : element).getBoundingClientRect();
    var x = e.left - c.left - client.clientLeft, y = e.top - c.top - client.clientTop;
    r = which == 1 ? {x : x, y : y, w : e.width, h : e.height} : {
      x : x + element.clientLeft,
      y : y + element.clientTop,
      w : element.clientWidth,
      h : element.clientHeight
    };
  }
  HEAP32[out >> 2] = Math.round(r.x);
  HEAP32[(out >> 2) + 1] = Math.round(r.y);
  HEAP32[(out >> 2) + 2] = Math.round(r.w);
  HEAP32[(out >> 2) + 3] = Math.round(r.h);
});

// Copies the text into out, at most size bytes with its ending zero: the title (0), the id of
// the focused control (1), the text of the error dialog (2).
EM_JS(void, driverText, (int which, char* out, int size), {
  var text = "";
  if (which == 0) {
    text = document.title;
  } else if (which == 1) {
    var focused = document.activeElement;
    text = focused && focused.closest("#client") && focused.id ? focused.id : "";
  } else {
    text = document.getElementById("error-heading").textContent + "\n" +
           document.getElementById("error-description").textContent;
  }
  stringToUTF8(text, out, size);
});

// Copies what a canvas shows, as bytes red, green, blue and alpha.
EM_JS(void, driverPixels, (const char* id, std::uint8_t* out, int width, int height), {
  var canvas = document.getElementById(UTF8ToString(id));
  var data = canvas.getContext("2d").getImageData(0, 0, width, height).data;
  HEAPU8.set(data, out);
});

// A click on a control, or on the client area for none; gives a control the focus, as the
// mouse does.
EM_JS(void, driverClick, (const char* id), {
  var element = id ? document.getElementById(UTF8ToString(id)) : document.getElementById("client");
  if (element.tabIndex >= 0)
    element.focus();
  element.click();
});

// A key on the focused control: 0 Tab, 1 Space, 2 Return, 3 Escape.
EM_JS(void, driverKey, (int key), {
  var controls = Array.prototype.filter.call(
      document.querySelectorAll("#client canvas, #client button"),
      function(e) { return e.tabIndex >= 0; });
  var focused = document.activeElement;
  if (key == 0) {
    var next = controls[(controls.indexOf(focused) + 1) % controls.length];
    if (next)
      next.focus();
    return;
  }
  if (!focused || focused.tagName != "BUTTON")
    return;
  var name = [ "Tab", " ", "Enter", "Escape" ][key];
  var down = new KeyboardEvent("keydown", {key : name, bubbles : true, cancelable : true});
  var pressed = focused.dispatchEvent(down);
  if (pressed && (key == 1 || key == 2))
    focused.click();
});

// Whether the error dialog is open; closes it as the user would, with its button.
EM_JS(int, driverCloseDialog, (), {
  var dialog = document.getElementById("error");
  if (!dialog.open)
    return 0;
  document.getElementById("error-ok").click();
  return 1;
});

// clang-format on

class PageDriver final : public windowdriver::Driver {
 public:
  PageDriver(forms::Form& form, const forms::ProjectDescription& project)
      : window_(form, project.name) {
    window_.open();
  }

  forms::PixelRect clientArea() override { return rect(nullptr, 0); }
  forms::PixelRect controlRect(std::string_view control) override { return rect(control, 1); }
  forms::PixelRect innerRect(std::string_view box) override { return rect(box, 2); }
  std::string title() override { return text(0); }
  std::string focused() override { return text(1); }
  testsupport::RgbImage shown(std::string_view box) override {
    const forms::PixelRect inner = innerRect(box);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(inner.width) * inner.height * 4);
    driverPixels(std::string(box).c_str(), rgba.data(), inner.width, inner.height);
    testsupport::RgbImage image(inner.width, inner.height, 0);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      image.pixels[i] = (std::uint32_t{rgba[4 * i]} << 16) | (std::uint32_t{rgba[4 * i + 1]} << 8) |
                        rgba[4 * i + 2];
    }
    return image;
  }
  std::uint32_t face() override { return forms::web::kFace & 0xFFFFFFu; }

  void click(std::string_view control) override {
    driverClick(control.empty() ? nullptr : std::string(control).c_str());
    noteReport();
  }
  void key(windowdriver::Key key) override {
    driverKey(static_cast<int>(key));
    noteReport();
  }
  int errorReports() override { return reports_; }
  std::vector<std::string> announcements() override { return window_.announcements(); }
  std::string lastErrorReport() override { return lastReport_; }

 private:
  forms::PixelRect rect(std::string_view id, int which) {
    int r[4] = {};
    const std::string name(id);
    driverRect(id.empty() ? nullptr : name.c_str(), which, r);
    return {r[0], r[1], r[2], r[3]};
  }
  static std::string text(int which) {
    std::vector<char> buffer(4096);
    driverText(which, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
  }
  // An error report that the input brought is read and closed.
  void noteReport() {
    const std::string report = text(2);
    if (driverCloseDialog() != 0) {
      ++reports_;
      lastReport_ = report;
    }
  }

  forms::web::PageWindow window_;
  int reports_ = 0;
  std::string lastReport_;
};

}  // namespace

namespace windowdriver {

std::unique_ptr<Driver> openWindow(forms::Form& form, const forms::ProjectDescription& project) {
  return std::make_unique<PageDriver>(form, project);
}

}  // namespace windowdriver
