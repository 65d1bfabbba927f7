#pragma once

#include "forms/types.h"

namespace forms {

// A loop bound from a dimension: the dimension less 1.0, worked out in double precision and
// rounded to a Long without passing through Single again. The load of the dimension and the
// subtraction are watched for floating-point faults: an invalid operation, a division by zero
// or an overflow raises the floating-point error; underflow and inexact results are ignored.
// A difference outside the Long range raises the overflow error.
Long boundBelow(Single dimension);

}  // namespace forms
