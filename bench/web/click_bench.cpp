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
#include "bench/statistics.h"
#include "detect/color_click.h"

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
      const forms::PixelSize size = box.innerSize(2);
      auto& image = images_.emplace_back(static_cast<std::size_t>(size.width) * size.height);
      box.attach(image.data(), size.width, size, 0xFFF0F0F0u);
    }
  }
  Form1 form;

 private:
  std::vector<std::vector<forms::Pixel>> images_;
};

// The floor: the picture's rows read at the same grid, the same marks and lines written into
// an image of the same size and the same title formatted, with nothing else.
class Floor {
 public:
  Floor() : source_(320 * 240), out_(320 * 237, 0xFFF0F0F0u) {
    const auto file = assets::sourcePictureBmp();
    for (int y = 0; y < 240; ++y) {
      const std::uint8_t* row = file.data() + 54 + (239 - y) * 960;
      for (int x = 0; x < 320; ++x) {
        source_[y * 320 + x] =
            0xFF000000u | (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x];
      }
    }
  }

  const std::string& title() const { return title_; }
  const std::vector<std::uint32_t>& marks() const { return out_; }

  void run() {
    int minx = 320, miny = 240, maxx = 0, maxy = 0;
    std::uint32_t* marks = out_.data();
    for (int y = 1; y <= 239; y += 3) {
      const std::uint32_t* row = source_.data() + y * 320;
      for (int x = 1; x <= 319; x += 3) {
        const std::uint32_t c = row[x];
        const bool red = ((c >> 16) & 255) > 200 && ((c >> 8) & 255) < 50 && (c & 255) < 50;
        if (red) {
          minx = std::min(minx, x);
          maxx = std::max(maxx, x);
          miny = std::min(miny, y);
          maxy = std::max(maxy, y);
        }
        if (y < 237)
          marks[y * 320 + x] = red ? 0xFF000000u : 0xFFFFFFFFu;
      }
    }
    for (int x = minx; x <= maxx; ++x) {
      marks[miny * 320 + x] = 0xFFFF0000u;
      marks[maxy * 320 + x] = 0xFFFF0000u;
    }
    for (int y = miny; y <= maxy; ++y) {
      marks[y * 320 + minx] = 0xFFFF0000u;
      marks[y * 320 + maxx] = 0xFFFF0000u;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Minx=%d Maxx=%d Miny=%d Maxy=%d", minx, maxx, miny, maxy);
    title_ = text;
  }

 private:
  std::vector<std::uint32_t> source_, out_;
  std::string title_;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  PageForm page;
  Floor floor;
  constexpr int kRunsPerRound = 10;
  auto timed = [](auto&& run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRunsPerRound; ++i)
      run();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / kRunsPerRound;
  };
  std::vector<double> clicks, floors;
  for (int r = 0; r < rounds + 1; ++r) {
    const double c = timed([&] { page.form.raise("color", forms::Event::Click); });
    const double f = timed([&] { floor.run(); });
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
