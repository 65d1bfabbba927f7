#pragma once

// The floating-point test of a loop bound made on the exception flags that the machine's
// arithmetic really raises. The program makes the test on the value (forms/fpcheck.h); this
// is the witness that the test on the value is checked against, on every machine that has
// the flags, and the test to take for any computation whose faults its value does not show.
// WebAssembly has no such flags, and so no such test.

#include <span>

#include "forms/fpcheck.h"
#include "forms/types.h"

namespace forms {

// Loads the dimension and subtracts 1.0 between a clearing and a testing of the flags: the
// fault is an invalid operation, a division by zero or an overflow that either raises. The
// flags are left clear.
detail::BoundDifference boundDifferenceByFlags(Single dimension);

// The same for many dimensions at once, each difference into its place in `differences`, which
// is as long: whether any of them raised a fault. A flag stays raised until it is cleared, so
// one test after them all sees a fault of any one of them.
bool boundDifferencesByFlags(std::span<const Single> dimensions, std::span<double> differences);

// boundBelow with the test made on the flags.
Long boundBelowByFlags(Single dimension);

}  // namespace forms
