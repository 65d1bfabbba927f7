#include "forms/fpcheck_by_flags.h"

#include <cfenv>
#include <cstddef>

#include "forms/convert.h"
#include "forms/errors.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace forms {

namespace {

#if defined(__x86_64__)

// On x86-64 the exception flags live in two places: the SSE control and status register, which
// the arithmetic of this program uses, and the status word of the x87 unit, which long double
// arithmetic and some library code use. Both keep the flags in the same bit positions.
// Reading them takes a few cycles, whereas the library's flag functions save and reload the
// whole floating-point environment on every call. So the flags are read directly, and cleared
// only when one is set.
constexpr unsigned kInvalid = 0x01;
constexpr unsigned kDivisionByZero = 0x04;
constexpr unsigned kOverflow = 0x08;
constexpr unsigned kUnderflow = 0x10;
constexpr unsigned kInexact = 0x20;
constexpr unsigned kAllFlags = kInvalid | kDivisionByZero | kOverflow | kUnderflow | kInexact;

unsigned x87StatusWord() {
  unsigned short word = 0;
  __asm__ volatile("fnstsw %0" : "=am"(word) : : "memory");
  return word;
}

// The flags that either unit has raised.
unsigned raisedFlags() {
  return (_mm_getcsr() | x87StatusWord()) & kAllFlags;
}

void clearFlags() {
  if ((x87StatusWord() & kAllFlags) != 0) {
    // Rare: the x87 flags are cleared through its saved environment, which the library does.
    std::feclearexcept(FE_ALL_EXCEPT);
    return;
  }
  const unsigned control = _mm_getcsr();
  if ((control & kAllFlags) != 0)
    _mm_setcsr(control & ~kAllFlags);
}

bool faultRaised() {
  return (raisedFlags() & (kInvalid | kDivisionByZero | kOverflow)) != 0;
}

#else

// Elsewhere the library's flag functions do it.
void clearFlags() {
  std::feclearexcept(FE_ALL_EXCEPT);
}

bool faultRaised() {
  return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
}

#endif

}  // namespace

// The arithmetic sits between a volatile load and a volatile store, and the flag accesses are
// ordered with volatile accesses, so the compiler can neither fold the subtractions at compile
// time nor move them out from between the clearing and the testing of the flags. This file is
// also built with strict floating-point semantics (see forms/CMakeLists.txt).
bool boundDifferencesByFlags(std::span<const Single> dimensions, std::span<double> differences) {
  clearFlags();
  for (std::size_t i = 0; i < dimensions.size(); ++i) {
    const volatile Single& loaded = dimensions[i];
    volatile double difference = static_cast<double>(loaded) - 1.0;
    differences[i] = difference;
  }
  const bool fault = faultRaised();
  clearFlags();
  return fault;
}

detail::BoundDifference boundDifferenceByFlags(Single dimension) {
  const Single dimensions[] = {dimension};
  double differences[1];
  const bool fault = boundDifferencesByFlags(dimensions, differences);
  return {fault, differences[0]};
}

Long boundBelowByFlags(Single dimension) {
  const detail::BoundDifference bound = boundDifferenceByFlags(dimension);
  if (bound.fault) {
    raiseFloatingPoint();
  }
  return toLong(bound.difference);
}

}  // namespace forms
