#pragma once

// The figures that the benchmarks report of their samples, and how they time one run.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>

namespace bench {

// The lower quartile, the median and the upper quartile, interpolated between the samples.
struct Quartiles {
  double low, median, high;
};
inline Quartiles quartiles(std::vector<double> v) {
  if (v.empty())
    return {0, 0, 0};
  std::sort(v.begin(), v.end());
  auto at = [&](double q) {
    const double i = q * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<std::size_t>(i);
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (i - static_cast<double>(lo));
  };
  return {at(0.25), at(0.5), at(0.75)};
}

inline double median(std::vector<double> v) {
  return quartiles(std::move(v)).median;
}

// The time of one run, in microseconds, as the mean of ten in a row. The benchmarks that time
// a click and its floor in turn take one such sample of each a round, so that a change of load
// on a shared machine falls on both alike.
template <class Run>
double microsecondsPerRun(Run&& run) {
  constexpr int kRunsPerSample = 10;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRunsPerSample; ++i)
    run();
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  return took.count() / kRunsPerSample;
}

}  // namespace bench
