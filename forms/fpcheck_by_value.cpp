#include <cstdint>
#include <cstring>

#include "forms/convert.h"
#include "forms/errors.h"
#include "forms/fpcheck.h"

namespace forms {

namespace {

// A Single whose exponent bits are all set and whose fraction is not zero is a NaN; it is a
// signalling one when the fraction's top bit is clear.
bool signallingNaN(Single value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  constexpr std::uint32_t kExponent = 0x7F800000u, kQuiet = 0x00400000u, kFraction = 0x007FFFFFu;
  return (bits & kExponent) == kExponent && (bits & kFraction) != 0 && (bits & kQuiet) == 0;
}

}  // namespace

// For machines without floating-point exception flags, such as WebAssembly. The fault is found
// from the value instead, before any arithmetic touches it, since widening may quieten a
// signalling NaN. That is sound for this one computation: widening a Single to double and
// subtracting 1.0 raises the invalid operation for a signalling NaN and for nothing else, and
// can neither divide by zero nor overflow, as the largest Single is far from the largest
// double.
Long boundBelow(Single dimension) {
  if (signallingNaN(dimension)) {
    raiseFloatingPoint();
  }
  return toLong(static_cast<double>(dimension) - 1.0);
}

}  // namespace forms
