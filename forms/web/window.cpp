#include "forms/web/window.h"

#include <string>

#include "forms/web/page.h"

namespace forms::web {

namespace {

// The standard sunken frame of a picture box is two pixels wide on every side.
constexpr int kFrameWidth = 2;
// The face colour of the page, which a picture box shows where nothing is drawn.
constexpr Pixel kFace = 0xFFF0F0F0u;

std::string text(std::string_view view) {
  return std::string(view);
}

}  // namespace

PageWindow::PageWindow(Form& form, std::string_view programName)
    : form_(form), programName_(programName) {
  const WindowDescription& description = form.windowDescription();
  const PixelRect client = toPixels(description.clientRect);
  fine_color_page_window(form.caption().c_str(), client.width, client.height,
                         text(description.accessibleDescription).c_str());

  for (const ControlDescription* c : inTabOrder(description)) {
    const int id = static_cast<int>(controls_.size());
    controls_.push_back(c->name);
    const PixelRect outer = toPixels(c->rect);
    switch (c->kind) {
      case ControlClass::PictureBox: {
        PictureBoxCore& core = form.pictureBox(c->name);
        const PixelSize inner = core.innerSize(kFrameWidth);
        Box& box = boxes_.emplace_back(Box{&core, id, {}});
        box.image.resize(static_cast<std::size_t>(inner.width) *
                         static_cast<std::size_t>(inner.height));
        core.attach(box.image.data(), inner.width, inner, kFace);
        fine_color_page_picture_box(id, text(c->name).c_str(), outer.left, outer.top, inner.width,
                                    inner.height, text(c->accessibleName).c_str(),
                                    text(c->accessibleDescription).c_str());
        show(box, {0, 0, inner.width, inner.height});
        break;
      }
      case ControlClass::CommandButton:
        fine_color_page_button(
            id, text(c->name).c_str(), text(c->caption).c_str(), outer.left, outer.top, outer.width,
            outer.height, text(c->accessibleName).c_str(), text(c->accessibleDescription).c_str(),
            form.handles(c->name, Event::Click) ? 1 : 0);
        break;
    }
  }
  // The lowest tab index has the focus when the window opens.
  fine_color_page_focus_first();
  form.realise(this);
}

PageWindow::~PageWindow() {
  form_.realise(nullptr);
}

void PageWindow::click(int id) {
  if (id < 0 || static_cast<std::size_t>(id) >= controls_.size())
    return;
  form_.raise(controls_[static_cast<std::size_t>(id)], Event::Click);
}

Status PageWindow::showCaption(std::string_view caption) {
  fine_color_page_caption(text(caption).c_str());
  return kOk;
}

void PageWindow::show(const Box& box, const PixelRect& area) {
  const int stride = box.core->size().width;
  staging_.resize(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
  std::uint32_t* out = staging_.data();
  for (int y = area.top; y < area.top + area.height; ++y) {
    const Pixel* row = box.image.data() + static_cast<std::ptrdiff_t>(y) * stride + area.left;
    for (int x = 0; x < area.width; ++x) {
      // 0xAARRGGBB becomes 0xAABBGGRR, whose bytes in memory are red, green, blue, alpha.
      const Pixel p = row[x];
      *out++ = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
  }
  fine_color_page_show(box.id, reinterpret_cast<const std::uint8_t*>(staging_.data()), area.left,
                       area.top, area.width, area.height);
}

void PageWindow::showChanged(PictureBoxCore& core, const PixelRect& area) {
  for (const Box& box : boxes_) {
    if (box.core == &core)
      show(box, area);
  }
}

void PageWindow::reportError(const ErrorReport& report) noexcept {
  try {
    const std::string line = programName_ + ": " + errorLine(report);
    const std::string heading = "Error " + std::to_string(report.number);
    fine_color_page_report(programName_.c_str(), heading.c_str(), report.description.c_str(),
                           line.c_str());
  } catch (...) {
    // Reporting failed too, most likely for want of memory; the page still goes on.
  }
}

}  // namespace forms::web
