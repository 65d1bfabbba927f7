#include "forms/web/window.h"

#include <emscripten/emscripten.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "forms/web/markup.h"
#include "forms/web/page.h"

namespace forms::web {

namespace {

std::string text(std::string_view view) {
  return std::string(view);
}

}  // namespace

PictureBoxCanvas::PictureBoxCanvas(PictureBoxCore& box, int id)
    : box_(box), id_(id), size_(box.innerSize(kFrameWidth)) {
  // The box is given its image only once the page has a canvas for it.
  const std::string name = text(box.description().name);
  if (fine_color_page_picture_box(id, name.c_str()) == 0)
    throw std::runtime_error("the browser gives " + name + " no canvas to draw on");
  image_.assign(static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height),
                kFace);
  box.attach(image_.data(), size_.width, size_, kFace);
  showChanged({0, 0, size_.width, size_.height});
}

void PictureBoxCanvas::showChanged(const PixelRect& area) {
  staging_.resize(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
  std::uint32_t* out = staging_.data();
  for (int y = area.top; y < area.top + area.height; ++y) {
    const Pixel* row = image_.data() + static_cast<std::ptrdiff_t>(y) * size_.width + area.left;
    for (int x = 0; x < area.width; ++x) {
      // 0xAARRGGBB becomes 0xAABBGGRR, whose bytes in memory are red, green, blue, alpha.
      const Pixel p = row[x];
      *out++ = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
  }
  fine_color_page_show(id_, reinterpret_cast<const std::uint8_t*>(staging_.data()), area.left,
                       area.top, area.width, area.height);
}

PageWindow* PageWindow::current_ = nullptr;

// How the window makes its controls, which the shared build calls in tab order. A control is
// known to the page by its place in that order.
class PageWindow::ControlSteps {
 public:
  PageWindow& window;
  int next = 0;

  std::pair<int, PictureBoxCanvas*> pictureBox(const ControlDescription&, PictureBoxCore& box) {
    const int id = next++;
    window.boxes_.push_back(std::make_unique<PictureBoxCanvas>(box, id));
    return {id, window.boxes_.back().get()};
  }

  int commandButton(const ControlDescription& c, const std::function<void()>& click) {
    const int id = next++;
    fine_color_page_button(id, text(c.name).c_str(), click ? 1 : 0);
    return id;
  }

  // The page's tab order is the order in which the controls were added.
  void follow(int, int) {}

  // The focus is given when the window opens.
  void focusFirst(int) {}
};

PageWindow::PageWindow(Form& form, std::string_view programName)
    : form_(form), programName_(programName) {
  const WindowMarkup markup = windowMarkup(form);
  if (fine_color_page_window(markup.html.c_str(), markup.digest.c_str(), form.caption().c_str()) ==
      0) {
    for (const WindowMarkup::Style& s : markup.styles)
      fine_color_page_style(s.id.c_str(), s.property.c_str(), s.value.c_str());
  }
  ControlSteps steps{*this};
  controls_.build(form, steps);
  form.realise(this);
  current_ = this;
}

PageWindow::~PageWindow() {
  if (current_ == this)
    current_ = nullptr;
  form_.realise(nullptr);
  fine_color_page_clear();
}

void PageWindow::open() {
  fine_color_page_focus_first();
}

void PageWindow::press(int id) {
  const Controls::Control* control = controls_.withHandle(id);
  if (control != nullptr && control->click)
    control->click();
}

Status PageWindow::showCaption(std::string_view caption) {
  fine_color_page_caption(text(caption).c_str());
  return kOk;
}

void PageWindow::showChanged(PictureBoxCore& box, const PixelRect& area) {
  controls_.showChanged(box, area);
}

void PageWindow::reportError(const ErrorReport& report) {
  const std::string line = programName_ + ": " + errorLine(report);
  const std::string heading = "Error " + std::to_string(report.number);
  fine_color_page_report(programName_.c_str(), heading.c_str(), report.description.c_str(),
                         line.c_str());
}

void PageWindow::announceResult(std::string_view result) {
  announcements_.emplace_back(result);
  fine_color_page_announce(announcements_.back().c_str());
}

}  // namespace forms::web

// The entry point that the page calls for a press of the button that it numbered `id`. No
// exception leaves it.
extern "C" EMSCRIPTEN_KEEPALIVE void fine_color_click(int id) {
  if (forms::web::PageWindow* window = forms::web::PageWindow::current())
    window->press(id);
}
