#include "forms/fpcheck.h"

#include <cfenv>

#include "forms/convert.h"
#include "forms/errors.h"

namespace forms {

// The arithmetic sits between a volatile load and a volatile store, and the flag calls are
// opaque to the optimiser, so the compiler can neither fold the subtraction at compile time
// nor move it out from between the clearing and the testing of the flags. This file is also
// built with strict floating-point semantics (see forms/CMakeLists.txt).
Long boundBelow(Single dimension) {
  volatile Single loaded = dimension;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile double difference = static_cast<double>(loaded) - 1.0;
  const int faults = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  std::feclearexcept(FE_ALL_EXCEPT);
  if (faults != 0) {
    raiseFloatingPoint();
  }
  return toLong(difference);
}

}  // namespace forms
