// The cost of one click in WebAssembly, against the least work that gives the same result,
// built with the same toolchain and flags and run on node, whose engine is the browser's.
// A click and the floor are timed in turn, ten runs of each a round, so that a change of load
// on a shared machine falls on both alike; the medians of the rounds are compared.
// Run: node fine-color-web-click-bench.js [ROUNDS]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/form1.h"
#include "assets/picture.h"
#include "bench/floor.h"
#include "bench/statistics.h"
#include "detect/color_click.h"
#include "forms/bitmap.h"

namespace {

constexpr const char* kResult = "Minx=67 Maxx=124 Miny=121 Maxy=178";

// Form1 with its boxes over backing images in memory, as the page gives them; the copy to the
// canvases follows a click in the page's event loop and is left out, as the repaint is left
// out of the native figure.
class PageForm {
 public:
  PageForm() {
    for (auto* name : {"Picture1", "Picture2"}) {
      forms::PictureBoxCore& box = form.pictureBox(name);
      const forms::PixelSize size = box.innerSize(forms::kFrameWidth);
      auto& image = images_.emplace_back(static_cast<std::size_t>(size.width) * size.height);
      box.attach(image.data(), size.width, size, 0xFFF0F0F0u);
    }
  }
  Form1 form;

 private:
  std::vector<std::vector<forms::Pixel>> images_;
};

// The floor (bench/floor.h), over images of the same sizes as the picture boxes'.
class Floor {
 public:
  Floor()
      : source_(forms::decodeBitmap(assets::sourcePictureBmp()).pixels),
        out_(320 * 237, 0xFFF0F0F0u) {}

  const std::string& title() const { return title_; }
  const std::vector<std::uint32_t>& marks() const { return out_; }

  void run() { bench::runFloor({source_.data(), 320, out_.data(), 320}, title_); }

 private:
  std::vector<std::uint32_t> source_, out_;
  std::string title_;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  PageForm page;
  Floor floor;
  std::vector<double> clicks, floors;
  for (int r = 0; r < rounds + 1; ++r) {
    const double c =
        bench::microsecondsPerRun([&] { page.form.raise("color", forms::Event::Click); });
    const double f = bench::microsecondsPerRun([&] { floor.run(); });
    if (r > 0) {  // The first round only warms up.
      clicks.push_back(c);
      floors.push_back(f);
    }
  }
  // Both must have done their work, so that neither was optimised away.
  if (page.form.caption() != kResult || floor.title() != kResult ||
      page.form.lastError().has_value()) {
    std::fprintf(stderr, "web click bench: wrong result: %s / %s\n", page.form.caption().c_str(),
                 floor.title().c_str());
    return 1;
  }
  const double cm = bench::median(clicks), fm = bench::median(floors);
  std::printf(
      "web click, interleaved, %d rounds: click %.1f us, floor %.2f us (medians); "
      "ratio click/floor %.2f (goal <= 3.0)\n",
      rounds, cm, fm, cm / fm);
  return 0;
}
