// The window suite's driver of the null realisation: input goes into the window's queue, and
// the queue is stepped through until it is empty, as an event loop would.

#include <memory>
#include <string>

#include "forms/null/window.h"
#include "tests/window/driver.h"

namespace windowdriver {

namespace {

class NullDriver final : public Driver {
 public:
  NullDriver(forms::Form& form, const forms::ProjectDescription& project)
      : window_(form, project.name) {
    window_.open();
    window_.runUntilIdle();
  }

  forms::PixelRect clientArea() override { return window_.clientRect(); }
  forms::PixelRect controlRect(std::string_view control) override {
    return window_.control(control).rect;
  }
  forms::PixelRect innerRect(std::string_view box) override {
    return window_.pictureBox(box).inner();
  }
  std::string title() override { return window_.title(); }
  std::string focused() override { return std::string(window_.focused()); }
  testsupport::RgbImage shown(std::string_view name) override {
    const forms::null::PictureBoxScreen& box = window_.pictureBox(name);
    testsupport::RgbImage image(box.size().width, box.size().height, 0);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
      image.pixels[i] = box.shown()[i] & 0xFFFFFFu;
    return image;
  }
  std::uint32_t face() override { return forms::null::kFace & 0xFFFFFFu; }

  void click(std::string_view control) override {
    window_.click(control);
    window_.runUntilIdle();
  }
  void key(Key key) override {
    using forms::null::Key;
    const Key keys[] = {Key::Tab, Key::Space, Key::Return, Key::Escape};
    window_.key(keys[static_cast<int>(key)]);
    window_.runUntilIdle();
  }
  int errorReports() override { return static_cast<int>(window_.reports().size()); }
  std::string lastErrorReport() override {
    return window_.reports().empty() ? std::string() : forms::errorLine(window_.reports().back());
  }
  std::vector<std::string> announcements() override { return window_.announcements(); }

 private:
  forms::null::FormWindow window_;
};

}  // namespace

std::unique_ptr<Driver> openWindow(forms::Form& form, const forms::ProjectDescription& project) {
  return std::make_unique<NullDriver>(form, project);
}

}  // namespace windowdriver
