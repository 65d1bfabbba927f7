#pragma once

// The figures that the benchmarks report of their samples.

#include <algorithm>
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

}  // namespace bench
