// Start-up time and memory of fine-color against a bare Qt window with the same frame and
// controls, both under Xvfb with a window manager.
//
// Usage: fine-color-startup-bench FINE-COLOR BARE-WINDOW [PAIRS]
// Runs PAIRS pairs (20 unless given), in the order A B, then B A, and so on, so that each
// program runs first in half of the pairs. Both programs get the same treatment: the same
// pause with nothing running before each start, the same probe, no input. Each start is timed
// from exec until its first frame is on the screen, read back through the X server: the
// frame and the button are drawn, and Picture1's area shows what the program shows there (the
// picture for fine-color, the empty face for the bare window). The resident set size is read
// at that moment.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "forms/qt/bench/x_session.h"
#include "forms/qt/tests/support/process.h"

namespace {

// A second with nothing running before each start, for both programs alike.
constexpr int kPauseMs = 1000;

struct Start {
  double milliseconds;
  long residentKiB;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: fine-color-startup-bench FINE-COLOR BARE-WINDOW [PAIRS]\n");
    return 2;
  }
  const QString programs[2] = {QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])};
  const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;

  bench::XSession session;
  if (!session.ok()) {
    std::fprintf(stderr, "no X server\n");
    return 1;
  }

  // The same six pixels are read for both programs: the sunken frame's inner line, the
  // button, and four points of Picture1's area, where fine-color shows the background, the
  // red, the blue and the green disc, and the bare window its empty face, which is whatever
  // the style makes it but no longer the empty screen.
  const bench::Probe frame{9, 9, 0};
  const bench::Probe button{376, 28, 0};
  const std::vector<bench::Probe> picture = {{10 + 5, 10 + 5, 0x0080FF},
                                             {10 + 96, 10 + 148, 0xFF0000},
                                             {10 + 61, 10 + 52, 0x0000FF},
                                             {10 + 203, 10 + 58, 0x00FF00}};
  auto firstFrame = [&](int which) {
    // Both: the frame and the button are no longer the empty screen.
    if (session.pixel(bench::kClientX + frame.x, bench::kClientY + frame.y) ==
            session.background() ||
        session.pixel(bench::kClientX + button.x, bench::kClientY + button.y) ==
            session.background()) {
      return false;
    }
    for (const bench::Probe& p : picture) {
      const std::uint32_t seen = session.pixel(bench::kClientX + p.x, bench::kClientY + p.y);
      if (which == 0 ? seen != p.rgb : seen == session.background())
        return false;
    }
    return true;
  };

  std::vector<Start> starts[2];
  std::vector<double> ratios, firstSlot, memoryRatios;
  for (int pair = 0; pair < pairs; ++pair) {
    const int order[2] = {pair % 2, 1 - pair % 2};
    Start measured[2];
    for (int which : order) {
      QThread::msleep(kPauseMs);
      bench::Program program(session, programs[which]);
      if (!program.started())
        return 1;
      QDeadlineTimer deadline(20000);
      while (!firstFrame(which)) {
        if (deadline.hasExpired()) {
          std::fprintf(stderr, "no first frame from %s\n", argv[1 + which]);
          return 1;
        }
        QThread::usleep(200);
      }
      measured[which] = {program.elapsed(), testsupport::residentKiB(program.pid())};
    }
    for (int w = 0; w < 2; ++w)
      starts[w].push_back(measured[w]);
    ratios.push_back(measured[0].milliseconds / measured[1].milliseconds);
    memoryRatios.push_back(static_cast<double>(measured[0].residentKiB) /
                           static_cast<double>(measured[1].residentKiB));
    // How much the slot matters: the first program's time over the second's.
    firstSlot.push_back(measured[order[0]].milliseconds / measured[order[1]].milliseconds);
  }

  std::vector<double> times[2], resident[2];
  for (int w = 0; w < 2; ++w) {
    for (const Start& s : starts[w]) {
      times[w].push_back(s.milliseconds);
      resident[w].push_back(static_cast<double>(s.residentKiB));
    }
  }
  const bench::Quartiles t0 = bench::quartiles(times[0]), t1 = bench::quartiles(times[1]);
  const bench::Quartiles r = bench::quartiles(ratios), m = bench::quartiles(memoryRatios);
  const bench::Quartiles slot = bench::quartiles(firstSlot);
  std::printf(
      "start-up to first frame, %d pairs (A B and B A alternately): fine-color %.1f ms "
      "(quartiles %.1f to %.1f), bare window %.1f ms (%.1f to %.1f)\n",
      pairs, t0.median, t0.low, t0.high, t1.median, t1.low, t1.high);
  std::printf("ratio of start-up, pair by pair: %.3f (quartiles %.3f to %.3f; goal <= 1.05)\n",
              r.median, r.low, r.high);
  std::printf(
      "resident memory at first frame: fine-color %.0f KiB, bare window %.0f KiB; ratio %.3f "
      "(quartiles %.3f to %.3f; goal <= 1.03)\n",
      bench::quartiles(resident[0]).median, bench::quartiles(resident[1]).median, m.median, m.low,
      m.high);
  std::printf("first slot over second slot, whichever program: %.3f (quartiles %.3f to %.3f)\n",
              slot.median, slot.low, slot.high);
  return 0;
}
