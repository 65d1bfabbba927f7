#pragma once

// Checked number conversions, the checked counter step, colour composition and number-to-text.
// Every conversion that can leave its target's range raises the overflow error instead.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "forms/errors.h"
#include "forms/types.h"

namespace forms {

// Rounds to the nearest whole number; a value exactly halfway goes to the even neighbour.
// The result does not depend on the floating-point rounding mode in force.
inline double roundHalfEven(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction > 0.5)
    return below + 1.0;
  if (fraction < 0.5)
    return below;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

namespace detail {

template <class Target>
Target roundChecked(double value) {
  // A whole number within the range is its own rounding: the loop bounds and the dimensions
  // of a run are all such numbers, and are taken without the rounding's arithmetic.
  constexpr double kSmallest = static_cast<double>(std::numeric_limits<Target>::min());
  constexpr double kLargest = static_cast<double>(std::numeric_limits<Target>::max());
  if (value >= kSmallest && value <= kLargest) [[likely]] {
    const Target whole = static_cast<Target>(value);
    if (static_cast<double>(whole) == value) [[likely]]
      return whole;
  }
  const double rounded = roundHalfEven(value);
  // NaN fails both comparisons and so raises too.
  if (!(rounded >= static_cast<double>(std::numeric_limits<Target>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<Target>::max()))) [[unlikely]] {
    raiseOverflow();
  }
  return static_cast<Target>(rounded);
}

}  // namespace detail

// Single to Integer, rounded to the nearest whole number.
inline Integer toInteger(Single value) {
  return detail::roundChecked<Integer>(value);
}

// A floating value to Long, rounded to the nearest whole number.
inline Long toLong(double value) {
  return detail::roundChecked<Long>(value);
}

// Long to Integer: the same value, if it fits. Each limit has a test of its own, so that the
// optimiser can drop either one alone where it proves that one passes: a counter that starts at
// 1 and only grows never falls below the lower limit. Clang merges a test of both limits
// written together into one unsigned comparison, which it then keeps whole when it can prove
// only half of it.
inline Integer toInteger(Long value) {
  if (value > std::numeric_limits<Integer>::max()) [[unlikely]] {
    raiseOverflow();
  }
  if (value < std::numeric_limits<Integer>::min()) [[unlikely]] {
    raiseOverflow();
  }
  return static_cast<Integer>(value);
}

// The step of a loop counter: a + b, if the sum stays a Long. The test compares with the
// limit instead of asking the processor for its overflow flag: written so, it tells the
// optimiser that a counter stepped upwards only grows, which lets it prove the test passes
// where the counter's bound is known.
inline Long addChecked(Long a, Long b) {
  constexpr Long kLargest = std::numeric_limits<Long>::max();
  constexpr Long kSmallest = std::numeric_limits<Long>::min();
  if (b >= 0 ? a > kLargest - b : a < kSmallest - b) [[unlikely]] {
    raiseOverflow();
  }
  return a + b;
}

// r + 256·g + 65536·b, if the value fits a Long.
inline Colour RGB(Integer r, Integer g, Integer b) {
  const std::int64_t value = std::int64_t{r} + 256 * std::int64_t{g} + 65536 * std::int64_t{b};
  if (value < std::numeric_limits<Long>::min() || value > std::numeric_limits<Long>::max())
      [[unlikely]] {
    raiseOverflow();
  }
  return static_cast<Colour>(value);
}

// Plain decimal digits, with a minus sign before a negative value, no blank and no padding.
std::string integerToText(Integer value);

}  // namespace forms
