// The window suite's driver of the Win32 realisation: the real windows on the screen that Wine
// gives them, with their message loop, driven with the messages that the system sends for
// clicks and keys.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "forms/win32/tests/window/screen.h"
#include "forms/win32/window.h"
#include "tests/window/driver.h"

namespace windowdriver {

namespace {

forms::PixelRect pixelRect(const RECT& r) {
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

class Win32Driver final : public Driver {
 public:
  Win32Driver(forms::Form& form, const forms::ProjectDescription& project)
      : window_((forms::win32::registerWindowClasses(), form), project.name) {
    window_.open();
    if (!pumpUntil([&] { return GetActiveWindow() == window_.handle() && GetFocus() != nullptr; }))
      throw std::runtime_error("the window is never activated");
  }
  ~Win32Driver() override { pump(); }

  forms::PixelRect clientArea() override {
    RECT client;
    GetClientRect(window_.handle(), &client);
    POINT origin{0, 0};
    ClientToScreen(window_.handle(), &origin);
    return {origin.x, origin.y, client.right, client.bottom};
  }
  forms::PixelRect controlRect(std::string_view control) override {
    return pixelRect(win32test::rectInParent(window_.control(control)));
  }
  forms::PixelRect innerRect(std::string_view box) override {
    const HWND handle = window_.pictureBox(box).handle();
    RECT client;
    GetClientRect(handle, &client);
    const POINT origin = win32test::clientOriginInParent(handle);
    return {origin.x, origin.y, client.right, client.bottom};
  }
  std::string title() override { return win32test::titleOf(window_.handle()); }
  std::string focused() override {
    const HWND focus = GetFocus();
    for (const char* name : {"Picture1", "Picture2", "color"}) {
      if (window_.control(name) == focus)
        return name;
    }
    return {};
  }
  // What the box paints, which must be what its bitmap holds.
  testsupport::RgbImage shown(std::string_view box) override {
    return win32test::printed(window_.pictureBox(box).handle());
  }
  std::uint32_t face() override { return win32test::faceColour(); }

  void click(std::string_view control) override {
    const win32test::ReportBoxCloser closer;
    if (control.empty()) {
      post(window_.handle(), MAKELPARAM(380, 300));
    } else if (control == "color") {
      SendMessageW(window_.commandButton(control), BM_CLICK, 0, 0);
    } else {
      post(window_.control(control), MAKELPARAM(50, 50));
    }
    pump();
    count(closer);
  }
  void key(Key key) override {
    const WPARAM keys[] = {VK_TAB, VK_SPACE, VK_RETURN, VK_ESCAPE};
    const win32test::ReportBoxCloser closer;
    win32test::postKey(keys[static_cast<int>(key)]);
    pump();
    count(closer);
  }
  int errorReports() override { return reports_; }
  std::vector<std::string> announcements() override { return window_.announcements(); }
  std::string lastErrorReport() override { return lastReport_; }

 private:
  // A press and release of the left button, as the system posts them.
  static void post(HWND target, LPARAM at) {
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(target, WM_LBUTTONUP, 0, at);
  }

  void count(const win32test::ReportBoxCloser&) {
    if (win32test::reportBox.seen > 0) {
      reports_ += win32test::reportBox.seen;
      lastReport_ = win32test::reportBox.text;
      win32test::reportBox = {};
    }
  }

  void pump() { win32test::pump(&window_); }
  bool pumpUntil(const std::function<bool()>& condition) {
    return win32test::pumpUntil([this] { pump(); }, condition);
  }

  forms::win32::FormWindow window_;
  int reports_ = 0;
  std::string lastReport_;
};

}  // namespace

std::unique_ptr<Driver> openWindow(forms::Form& form, const forms::ProjectDescription& project) {
  return std::make_unique<Win32Driver>(form, project);
}

}  // namespace windowdriver
