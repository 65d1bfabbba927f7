// The cost of one click, against the least work that gives the same result and against the
// click written by hand with the checks of a row made once for it, and the cost per sample as
// the picture grows. Run: fine-color-click-bench [Google Benchmark flags].

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdint>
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
#include "bench/floor.h"
#include "bench/limit.h"
#include "bench/limit_sse2.h"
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

// The limit (bench/limit.h): the same run on the real window, with the checks that hold for a
// whole row made once for the row.
void BM_Limit(benchmark::State& state) {
  Form1 form;
  forms::qt::FormWindow window(form);
  for (auto _ : state) {
    bench::runLimit<bench::PlainRowSse2>(form);
  }
  if (window.windowTitle() != QLatin1String("Minx=67 Maxx=124 Miny=121 Maxy=178")) {
    state.SkipWithError("wrong title");
  }
}
BENCHMARK(BM_Limit)->Name("limit");

// The floor (bench/floor.h), over toolkit images of the same sizes as the picture boxes'.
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
    bench::runFloor(
        {reinterpret_cast<const std::uint32_t*>(source_.constBits()), source_.bytesPerLine() / 4,
         reinterpret_cast<std::uint32_t*>(out_.bits()), out_.bytesPerLine() / 4},
        title_);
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
      const std::string& args = run.run_name.args;
      const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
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
      std::printf("ratio click/floor: %.2f (goal <= 1.0)\n", times_["click"] / times_["floor"]);
    }
    if (times_.count("click") && times_.count("limit")) {
      std::printf("ratio click/limit: %.2f\n", times_["click"] / times_["limit"]);
    }
    // The cost per sample at each size, with no goal: the large sizes are bound by memory,
    // the small ones by the fixed work of a run.
    for (const auto& [name, ns] : perSample_) {
      std::printf("cost per sample, %s: %.2f ns\n", name.c_str(), ns);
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
[[gnu::noinline]] void countedLimits(Form1& form, int runs) {
  for (int i = 0; i < runs; ++i)
    bench::runLimit<bench::PlainRowSse2>(form);
}

// Whether a click and the limit, each on a window of its own, leave the same title, the same
// pixels in Picture2 and the same changed rectangle.
bool limitMatchesClick() {
  Form1 clicked, limited;
  forms::qt::FormWindow clickedWindow(clicked), limitedWindow(limited);
  clicked.Picture2()->takeChanged();
  limited.Picture2()->takeChanged();
  detect::color_Click(clicked);
  bench::runLimit<bench::PlainRowSse2>(limited);
  const forms::PictureBoxCore& a = *clicked.Picture2();
  const forms::PictureBoxCore& b = *limited.Picture2();
  if (clickedWindow.windowTitle() != limitedWindow.windowTitle() || a.size() != b.size())
    return false;
  for (int y = 0; y < a.size().height; ++y) {
    if (!std::equal(a.pixels() + y * a.stride(), a.pixels() + y * a.stride() + a.size().width,
                    b.pixels() + y * b.stride()))
      return false;
  }
  const auto changedA = clicked.Picture2()->takeChanged();
  const auto changedB = limited.Picture2()->takeChanged();
  return changedA.has_value() && changedA == changedB;
}

// fine-color-click-bench --instructions click|floor|limit RUNS: makes RUNS runs of one kind,
// for callgrind to count. The bench script divides the counts.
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
  if (which == "limit") {
    Form1 form;
    forms::qt::FormWindow window(form);
    bench::runLimit<bench::PlainRowSse2>(form);
    countedLimits(form, runs);
    return window.windowTitle() == QLatin1String("Minx=67 Maxx=124 Miny=121 Maxy=178") ? 0 : 1;
  }
  std::fprintf(stderr, "--instructions takes click, floor or limit\n");
  return 2;
}

// The medians and minima of runs of `measured` and of the floor timed in turn, ten runs of each a
// round, ROUNDS rounds after one that only warms up, so that a change of load on a shared
// machine falls on both alike. Each run starts with the other's images in the caches.
struct InTurn {
  double median, minimum, floorMedian, floorMinimum;
};
template <class Run>
InTurn timedInTurnWithTheFloor(int rounds, Floor& floor, Run measured) {
  std::vector<double> runs, floors;
  for (int r = 0; r < rounds + 1; ++r) {
    const double m = bench::microsecondsPerRun(measured);
    const double f = bench::microsecondsPerRun([&] { floor.run(); });
    if (r > 0) {
      runs.push_back(m);
      floors.push_back(f);
    }
  }
  return {bench::median(runs), *std::min_element(runs.begin(), runs.end()), bench::median(floors),
          *std::min_element(floors.begin(), floors.end())};
}

// fine-color-click-bench --interleaved ROUNDS: times a click and the floor in turn, then the
// limit and the floor in turn, each on a window of its own. Prints the medians and the ratios
// of the medians and of the minima; the click against the limit is the ratio of their ratios
// to the floor.
int interleaved(int rounds) {
  Form1 form, limitForm;
  forms::qt::FormWindow window(form), limitWindow(limitForm);
  Floor floor;
  const InTurn click = timedInTurnWithTheFloor(rounds, floor, [&] { detect::color_Click(form); });
  const InTurn limit = timedInTurnWithTheFloor(
      rounds, floor, [&] { bench::runLimit<bench::PlainRowSse2>(limitForm); });
  const double clickRatio = click.median / click.floorMedian;
  const double limitRatio = limit.median / limit.floorMedian;
  std::printf(
      "interleaved, %d rounds: click %.2f us, floor %.2f us (medians); ratio click/floor %.2f, "
      "of the minima %.2f (goal <= 1.0)\n",
      rounds, click.median, click.floorMedian, clickRatio, click.minimum / click.floorMinimum);
  std::printf(
      "interleaved, %d rounds: limit %.2f us, floor %.2f us (medians); ratio limit/floor %.2f, "
      "of the minima %.2f; click/limit %.2f\n",
      rounds, limit.median, limit.floorMedian, limitRatio, limit.minimum / limit.floorMinimum,
      clickRatio / limitRatio);
  const QString expected = QLatin1String("Minx=67 Maxx=124 Miny=121 Maxy=178");
  return window.windowTitle() == expected && limitWindow.windowTitle() == expected ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (!limitMatchesClick()) {
    std::fprintf(stderr, "the limit does not draw what a click draws\n");
    return 1;
  }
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
