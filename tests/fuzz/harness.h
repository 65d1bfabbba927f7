#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Runs the detection over the fake for one input and compares everything it did with the
// model. Returns -1 for an input too costly to run, 0 otherwise; a divergence aborts.
int checkOneInput(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
