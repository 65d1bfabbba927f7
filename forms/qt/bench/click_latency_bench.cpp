// From a click to the changed pixels on the screen: fine-color against a bare Qt window of
// the same layout whose button fills a box of the same size, both under Xvfb with a window
// manager.
//
// Usage: fine-color-click-latency-bench FINE-COLOR BARE-WINDOW [PAIRS [CLICKS]]
// Runs PAIRS pairs (10 unless given), A B then B A alternately. Each program is started
// fresh, and once its first frame shows and a pause has passed, it gets CLICKS clicks (11
// unless given) on its button. Before each click the lower box is painted magenta through the
// X server, a colour that no run draws, and the pointer rests on the button; the click is a
// press and a release sent through XTEST, and the time runs from sending them until the
// probes of the box show their new colours, read back through the server. The first click
// after start and the later ones are reported apart.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "forms/description.h"
#include "forms/qt/bench/x_session.h"

namespace {

constexpr int kPauseMs = 500;    // After the first frame, before the first click.
constexpr int kBetweenMs = 100;  // Before each click, once the box is magenta.
constexpr std::uint32_t kMagenta = 0xFF00FF;

// Picture2's inner area in the client area, and the pixel of it that is a point of it.
constexpr int kBoxX = 8 + forms::kFrameWidth, kBoxY = 256 + forms::kFrameWidth;
constexpr int kBoxWidth = 320, kBoxHeight = 237;
bench::Probe inBox(int x, int y, std::uint32_t rgb) {
  return {kBoxX + x, kBoxY + y, rgb};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: fine-color-click-latency-bench FINE-COLOR BARE-WINDOW [PAIRS [CLICKS]]\n");
    return 2;
  }
  const QString programs[2] = {QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])};
  const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
  const int clicks = argc > 4 ? std::max(2, std::atoi(argv[4])) : 11;

  bench::XSession session;
  if (!session.ok()) {
    std::fprintf(stderr, "no X server\n");
    return 1;
  }

  // The same four pixels of the box for both. After a run fine-color shows a white dot at
  // the first and the last sample, a black dot at a red sample, and the red line of the box's
  // top edge; the bare window shows white at all four.
  const std::vector<bench::Probe> shows[2] = {
      {inBox(1, 1, 0xFFFFFF), inBox(319, 235, 0xFFFFFF), inBox(70, 142, 0x000000),
       inBox(100, 121, 0xFF0000)},
      {inBox(1, 1, 0xFFFFFF), inBox(319, 235, 0xFFFFFF), inBox(70, 142, 0xFFFFFF),
       inBox(100, 121, 0xFFFFFF)},
  };
  std::vector<bench::Probe> magenta;
  for (const bench::Probe& p : shows[0])
    magenta.push_back({p.x, p.y, kMagenta});
  // Both windows show the button's frame there once their first frame is up.
  const bench::Probe button{376, 28, 0};

  std::vector<double> first[2], later[2], firstRatios, laterRatios;
  for (int pair = 0; pair < pairs; ++pair) {
    const int order[2] = {pair % 2, 1 - pair % 2};
    double firstMs[2] = {0, 0};
    std::vector<double> laterMs[2];
    for (int which : order) {
      bench::Program program(session, programs[which]);
      if (!program.started())
        return 1;
      QDeadlineTimer deadline(20000);
      while (session.pixel(bench::kClientX + button.x, bench::kClientY + button.y) ==
             session.background()) {
        if (deadline.hasExpired())
          return 1;
        QThread::usleep(200);
      }
      QThread::msleep(kPauseMs);
      session.moveTo(button.x, button.y);
      for (int click = 0; click < clicks; ++click) {
        session.paint(kBoxX, kBoxY, kBoxWidth, kBoxHeight, kMagenta);
        QThread::msleep(kBetweenMs);
        if (!session.shows(magenta)) {
          std::fprintf(stderr, "the box did not stay magenta\n");
          return 1;
        }
        QElapsedTimer clock;
        clock.start();
        session.click();
        const auto ms = bench::waitFor(
            session, shows[which], [&] { return static_cast<double>(clock.nsecsElapsed()) / 1e6; });
        if (!ms) {
          std::fprintf(stderr, "no change shown by %s\n", argv[1 + which]);
          return 1;
        }
        (click == 0 ? first[which] : later[which]).push_back(*ms);
        if (click == 0)
          firstMs[which] = *ms;
        else
          laterMs[which].push_back(*ms);
      }
    }
    firstRatios.push_back(firstMs[0] / firstMs[1]);
    laterRatios.push_back(bench::quartiles(laterMs[0]).median /
                          bench::quartiles(laterMs[1]).median);
  }

  auto report = [](const char* what, const std::vector<double>* samples,
                   const std::vector<double>& ratios, double goal) {
    const bench::Quartiles a = bench::quartiles(samples[0]), b = bench::quartiles(samples[1]);
    const bench::Quartiles r = bench::quartiles(ratios);
    std::printf(
        "click to pixels, %s: fine-color %.2f ms (quartiles %.2f to %.2f), bare window %.2f ms "
        "(%.2f to %.2f); ratio %.3f (quartiles %.3f to %.3f; goal <= %.2f)\n",
        what, a.median, a.low, a.high, b.median, b.low, b.high, r.median, r.low, r.high, goal);
  };
  std::printf("%d pairs (A B and B A alternately), %d clicks each\n", pairs, clicks);
  report("first click after start", first, firstRatios, 1.05);
  report("later clicks", later, laterRatios, 1.02);
  return 0;
}
