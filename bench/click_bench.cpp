// The cost of one click, against the least work that gives the same result, and the cost per
// sample as the picture grows. Run: fine-color-click-bench [Google Benchmark flags].

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/form1.h"
#include "assets/picture.h"
#include "bench/bench_form.h"
#include "bench/statistics.h"
#include "detect/color_click.h"
#include "forms/qt/window.h"

namespace {

// One whole run on the real window: every Point, PSet and Line call and the caption. The
// repaint that follows is left out: it happens later, in the message loop.
void BM_Click(benchmark::State& state) {
  Form1 form;
  forms::qt::FormWindow window(form);
  for (auto _ : state) {
    detect::color_Click(form);
  }
  if (window.windowTitle() != QLatin1String("Minx=67 Maxx=124 Miny=121 Maxy=178")) {
    state.SkipWithError("wrong title");
  }
}
BENCHMARK(BM_Click)->Name("click");

// The floor: the same picture's scanlines read at the same grid, the same marks and lines
// written into an image of the same size and the same title formatted, with nothing else.
class Floor {
 public:
  Floor() {
    const auto file = assets::sourcePictureBmp();
    source_ = QImage::fromData(file.data(), static_cast<int>(file.size()), "BMP")
                  .convertToFormat(QImage::Format_RGB32);
    out_ = QImage(320, 237, QImage::Format_RGB32);
    out_.fill(Qt::lightGray);
  }

  const std::string& title() const { return title_; }

  void run() {
    int minx = 320, miny = 240, maxx = 0, maxy = 0;
    QRgb* marks = reinterpret_cast<QRgb*>(out_.bits());
    const qsizetype stride = out_.bytesPerLine() / 4;
    for (int y = 1; y <= 239; y += 3) {
      const QRgb* row = reinterpret_cast<const QRgb*>(source_.constScanLine(y));
      for (int x = 1; x <= 319; x += 3) {
        const QRgb c = row[x];
        const bool red = qRed(c) > 200 && qGreen(c) < 50 && qBlue(c) < 50;
        if (red) {
          minx = std::min(minx, x);
          maxx = std::max(maxx, x);
          miny = std::min(miny, y);
          maxy = std::max(maxy, y);
        }
        if (y < 237)
          marks[y * stride + x] = red ? 0xFF000000u : 0xFFFFFFFFu;
      }
    }
    for (int x = minx; x <= maxx; ++x) {
      marks[miny * stride + x] = 0xFFFF0000u;
      marks[maxy * stride + x] = 0xFFFF0000u;
    }
    for (int y = miny; y <= maxy; ++y) {
      marks[y * stride + minx] = 0xFFFF0000u;
      marks[y * stride + maxx] = 0xFFFF0000u;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Minx=%d Maxx=%d Miny=%d Maxy=%d", minx, maxx, miny, maxy);
    title_ = text;
    benchmark::DoNotOptimize(title_.data());
    benchmark::ClobberMemory();
  }

 private:
  QImage source_, out_;
  std::string title_;
};

void BM_Floor(benchmark::State& state) {
  Floor floor;
  for (auto _ : state) {
    floor.run();
  }
}
BENCHMARK(BM_Floor)->Name("floor");

// The cost per sample over picture boxes of growing size.
void BM_Growth(benchmark::State& state) {
  const forms::PixelSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  BenchForm form(size);
  for (auto _ : state) {
    detect::color_Click(form);
  }
  const double samples = static_cast<double>((size.width - 1 + 2) / 3) *
                         static_cast<double>((size.height - 1 + 2) / 3);
  // Seconds per sample: the inverse of samples per second.
  state.counters["per_sample"] = benchmark::Counter(
      samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Growth)
    ->Name("growth")
    ->Args({320, 240})
    ->Args({1024, 768})
    ->Args({4096, 4096})
    ->Args({8192, 8192})
    ->Unit(benchmark::kMillisecond);

// Prints the results as usual, then the ratios that the goals are set on.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  // With repetitions, the median of them counts; without, the one run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median)
        continue;
      const std::string name = run.run_name.function_name + run.run_name.args;
      times_[name] = run.GetAdjustedRealTime();
      if (run.counters.count("per_sample")) {
        perSample_[name] = run.counters.at("per_sample") * 1e9;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (times_.count("click") && times_.count("floor")) {
      std::printf("ratio click/floor: %.2f (goal <= 3.0)\n", times_["click"] / times_["floor"]);
    }
    if (!perSample_.empty()) {
      double lo = 1e300, hi = 0, sum = 0;
      for (const auto& [name, ns] : perSample_) {
        lo = std::min(lo, ns);
        hi = std::max(hi, ns);
        sum += ns;
      }
      const double mean = sum / static_cast<double>(perSample_.size());
      std::printf(
          "cost per sample: %.2f to %.2f ns, %+.0f%% to %+.0f%% of the mean (goal +-25%%)\n", lo,
          hi, (lo / mean - 1) * 100, (hi / mean - 1) * 100);
    }
  }

 private:
  std::map<std::string, double> times_, perSample_;
};

// The runs that the instruction count covers. They are functions of their own, so that
// callgrind can count only them (--toggle-collect), after a first run outside them has
// resolved every symbol and touched every page.
[[gnu::noinline]] void countedClicks(Form1& form, int runs) {
  for (int i = 0; i < runs; ++i)
    detect::color_Click(form);
}
[[gnu::noinline]] void countedFloors(Floor& floor, int runs) {
  for (int i = 0; i < runs; ++i)
    floor.run();
}

// fine-color-click-bench --instructions click|floor RUNS: makes RUNS runs of one kind, for
// callgrind to count. The bench script divides the two counts.
int countInstructions(std::string_view which, int runs) {
  if (which == "click") {
    Form1 form;
    forms::qt::FormWindow window(form);
    detect::color_Click(form);
    countedClicks(form, runs);
    return window.windowTitle() == QLatin1String("Minx=67 Maxx=124 Miny=121 Maxy=178") ? 0 : 1;
  }
  if (which == "floor") {
    Floor floor;
    floor.run();
    countedFloors(floor, runs);
    return floor.title() == "Minx=67 Maxx=124 Miny=121 Maxy=178" ? 0 : 1;
  }
  std::fprintf(stderr, "--instructions takes click or floor\n");
  return 2;
}

// fine-color-click-bench --interleaved ROUNDS: times a click and the floor in turn, ten runs
// of each a round, so that a change of load on a shared machine falls on both alike. Prints
// the medians and minima of the time of one run, and the ratios of both.
int interleaved(int rounds) {
  Form1 form;
  forms::qt::FormWindow window(form);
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
    const double c = timed([&] { detect::color_Click(form); });
    const double f = timed([&] { floor.run(); });
    if (r > 0) {  // The first round only warms up.
      clicks.push_back(c);
      floors.push_back(f);
    }
  }
  const double cm = bench::median(clicks), fm = bench::median(floors);
  const double cmin = *std::min_element(clicks.begin(), clicks.end());
  const double fmin = *std::min_element(floors.begin(), floors.end());
  std::printf(
      "interleaved, %d rounds: click %.1f us, floor %.2f us (medians); ratio click/floor %.2f, "
      "of the minima %.2f (goal <= 3.0)\n",
      rounds, cm, fm, cm / fm, cmin / fmin);
  return window.windowTitle() == QLatin1String("Minx=67 Maxx=124 Miny=121 Maxy=178") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc == 3 && std::string_view(argv[1]) == "--interleaved")
    return interleaved(std::max(1, std::atoi(argv[2])));
  if (argc == 4 && std::string_view(argv[1]) == "--instructions")
    return countInstructions(argv[2], std::max(1, std::atoi(argv[3])));
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
