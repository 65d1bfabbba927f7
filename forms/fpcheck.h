#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "forms/convert.h"
#include "forms/errors.h"
#include "forms/types.h"

namespace forms {

namespace detail {

// What the floating-point test of a loop bound finds: whether the load of the dimension and
// the subtraction raise a fault, and the difference, which counts only when they do not.
struct BoundDifference {
  bool fault;
  double difference;
};

// The test made on the value. Widening a Single to double and subtracting 1.0 raises the
// invalid operation for a signalling NaN and for nothing else, and can neither divide by zero
// nor overflow, as the largest Single is far from the largest double; underflow and inexact
// results are not faults. So the fault is found from the bits of the dimension, before any
// arithmetic touches it, since widening quietens a signalling NaN. A unit test proves that
// this gives the same answer as the exception flags for every one of the 2^32 Singles.
inline BoundDifference boundDifference(Single dimension) {
  static_assert(std::numeric_limits<Single>::is_iec559 && std::numeric_limits<double>::is_iec559,
                "the test on the value holds for the binary formats of IEEE 754");
  std::uint32_t bits;
  std::memcpy(&bits, &dimension, sizeof bits);
  // A NaN has every exponent bit set and a fraction that is not zero; it is a signalling one
  // when the fraction's top bit is clear.
  constexpr std::uint32_t kExponent = 0x7F800000u, kQuiet = 0x00400000u, kFraction = 0x007FFFFFu;
  const bool signalling =
      (bits & kExponent) == kExponent && (bits & kFraction) != 0 && (bits & kQuiet) == 0;
  return {signalling, static_cast<double>(dimension) - 1.0};
}

}  // namespace detail

// A loop bound from a dimension: the dimension less 1.0, worked out in double precision and
// rounded to a Long without passing through Single again. A load of the dimension or a
// subtraction that would raise an invalid operation, a division by zero or an overflow raises
// the floating-point error; underflow and inexact results are ignored. A difference outside
// the Long range raises the overflow error.
inline Long boundBelow(Single dimension) {
  const detail::BoundDifference bound = detail::boundDifference(dimension);
  if (bound.fault) [[unlikely]] {
    raiseFloatingPoint();
  }
  return toLong(bound.difference);
}

}  // namespace forms
