// The cost of one click of the Win32 realisation against the floor (bench/floor.h), both
// built with the same toolchain and run in the same process, in turn. The click is a whole
// run of the detection on the real Form1 window on the screen: every Point, PSet and Line
// call and the title. Run under Wine: fine-color-win32-click-bench [ROUNDS].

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
#include "forms/win32/window.h"

namespace {

constexpr const wchar_t* kExpectedTitle = L"Minx=67 Maxx=124 Miny=121 Maxy=178";

// Handles every message that is waiting, so that the window is on the screen.
void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  forms::win32::registerWindowClasses();
  Form1 form;
  forms::win32::FormWindow window(form, Form1::project().name);
  window.open();
  pumpMessages();

  const forms::DecodedPicture picture = forms::decodeBitmap(assets::sourcePictureBmp());
  std::vector<std::uint32_t> marks(320 * 237, 0xFFC0C0C0u);
  const bench::FloorImages images{picture.pixels.data(), picture.width, marks.data(), 320};
  std::string floorTitle;

  // The first click sets the title; every later one finds it set already.
  std::vector<double> clicks, floors;
  for (int r = 0; r < rounds + 1; ++r) {
    const double c = bench::microsecondsPerRun([&] { detect::color_Click(form); });
    const double f = bench::microsecondsPerRun([&] { bench::runFloor(images, floorTitle); });
    if (r > 0) {  // The first round only warms up.
      clicks.push_back(c);
      floors.push_back(f);
    }
    pumpMessages();
  }
  const double cm = bench::median(clicks), fm = bench::median(floors);
  std::printf(
      "Win32, interleaved, %d rounds: click %.1f us, floor %.2f us (medians); ratio click/floor "
      "%.2f (goal <= 3.0)\n",
      rounds, cm, fm, cm / fm);

  wchar_t title[64] = {};
  GetWindowTextW(window.handle(), title, 64);
  if (std::wstring(title) != kExpectedTitle || floorTitle != "Minx=67 Maxx=124 Miny=121 Maxy=178") {
    std::fprintf(stderr, "wrong title\n");
    return 1;
  }
  return 0;
}
