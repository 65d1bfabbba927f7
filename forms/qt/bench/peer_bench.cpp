// The click against the pipeline that a user would reach for in a general image library:
// OpenCV's inRange, which makes a mask of the pixels within the red thresholds, and
// boundingRect of that mask. It runs on the same picture at full resolution, and on exactly
// the detection's grid: every third pixel from (1, 1), taken by a nearest-neighbour resize.
// Both must find the bounds that the click finds (the full resolution its own, finer ones).
// The click, with its marks, its title and every check, runs in the same process, in turn
// with both, and all run on one thread. Run: fine-color-peer-bench [ROUNDS].

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "app/form1.h"
#include "assets/picture.h"
#include "bench/statistics.h"
#include "detect/color_click.h"
#include "forms/bitmap.h"
#include "forms/qt/window.h"

namespace {

// The bounds as the detection reports them: the smallest and largest x and y of a red sample.
struct Bounds {
  int minx, maxx, miny, maxy;
  bool operator==(const Bounds&) const = default;
};

// The picture as the library holds it, blue, green and red bytes a pixel, with a row and two
// columns more than the picture has. They are never read: they only make the view from (1, 1)
// exactly 3 × 107 by 3 × 80 pixels, so that the resize takes every third pixel, from the
// first of the view.
cv::Mat pictureForTheLibrary() {
  const forms::DecodedPicture picture = forms::decodeBitmap(assets::sourcePictureBmp());
  cv::Mat image(picture.height + 1, picture.width + 2, CV_8UC3, cv::Scalar(255, 128, 0));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const forms::Pixel p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
      image.at<cv::Vec3b>(y, x) = cv::Vec3b(p & 255, (p >> 8) & 255, (p >> 16) & 255);
    }
  }
  return image;
}

// Red: red above 200, green and blue below 50; the bounds are blue, green, red.
const cv::Scalar kLow(0, 0, 201), kHigh(49, 49, 255);

class Pipelines {
 public:
  Pipelines()
      : image_(pictureForTheLibrary()),
        picture_(image_(cv::Rect(0, 0, 320, 240))),
        view_(image_(cv::Rect(1, 1, 3 * 107, 3 * 80))) {}

  // At full resolution: the red pixels' bounds.
  Bounds full() {
    cv::inRange(picture_, kLow, kHigh, mask_);
    const cv::Rect r = cv::boundingRect(mask_);
    return {r.x, r.x + r.width - 1, r.y, r.y + r.height - 1};
  }

  // On the detection's grid: the red samples' bounds, in the picture's coordinates.
  Bounds sampled() {
    cv::resize(view_, samples_, cv::Size(107, 80), 0, 0, cv::INTER_NEAREST);
    cv::inRange(samples_, kLow, kHigh, sampleMask_);
    const cv::Rect r = cv::boundingRect(sampleMask_);
    return {1 + 3 * r.x, 1 + 3 * (r.x + r.width - 1), 1 + 3 * r.y, 1 + 3 * (r.y + r.height - 1)};
  }

 private:
  cv::Mat image_, picture_, view_, mask_, samples_, sampleMask_;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  cv::setNumThreads(1);

  Form1 form;
  forms::qt::FormWindow window(form);
  Pipelines pipelines;
  detect::color_Click(form);
  const Bounds clicked{form.minx, form.maxx, form.miny, form.maxy};
  const Bounds sampled = pipelines.sampled(), full = pipelines.full();
  std::printf(
      "bounds: click %d to %d, %d to %d; sampled pipeline %d to %d, %d to %d; full "
      "resolution %d to %d, %d to %d\n",
      clicked.minx, clicked.maxx, clicked.miny, clicked.maxy, sampled.minx, sampled.maxx,
      sampled.miny, sampled.maxy, full.minx, full.maxx, full.miny, full.maxy);
  if (!(sampled == clicked)) {
    std::fprintf(stderr, "the sampled pipeline finds other bounds than the click\n");
    return 1;
  }

  std::vector<double> clicks, samples, fulls;
  volatile int sink = 0;
  for (int r = 0; r < rounds + 1; ++r) {
    const double c = bench::microsecondsPerRun([&] { detect::color_Click(form); });
    const double s = bench::microsecondsPerRun([&] { sink = sink + pipelines.sampled().minx; });
    const double f = bench::microsecondsPerRun([&] { sink = sink + pipelines.full().minx; });
    if (r > 0) {  // The first round only warms up.
      clicks.push_back(c);
      samples.push_back(s);
      fulls.push_back(f);
    }
  }
  const double cm = bench::median(clicks), sm = bench::median(samples), fm = bench::median(fulls);
  std::printf(
      "interleaved, %d rounds: click %.1f us, OpenCV on the grid %.1f us, at full resolution "
      "%.1f us (medians)\n",
      rounds, cm, sm, fm);
  std::printf("ratio click/OpenCV on the grid: %.2f (goal <= 0.8)\n", cm / sm);
  std::printf("ratio click/OpenCV at full resolution: %.2f\n", cm / fm);
  return 0;
}
