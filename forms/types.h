#pragma once

// The value types that the forms services and the detection share.

#include <cstdint>

namespace forms {

// A 16-bit signed whole number.
using Integer = std::int16_t;
// A 32-bit signed whole number.
using Long = std::int32_t;
// A 32-bit floating-point number.
using Single = float;

// A colour value laid out as 0x00BBGGRR: red in the low byte, then green, then blue.
using Colour = Long;

// The status that every call on a control or on a window returns. A negative status is a
// failure; zero and above are success.
using Status = std::int32_t;

inline constexpr Status kOk = 0;
// Failure statuses that the realisations of the services report themselves.
inline constexpr Status kFailed = -1;           // The operation could not be carried out.
inline constexpr Status kInvalidArgument = -2;  // An argument is not one the operation takes.
inline constexpr Status kOutOfMemory = -3;      // The operation ran out of memory.

// Option words that select what a drawing call does. They travel with every call so that a
// realisation can reject a combination it does not support.
using OptionWord = std::int32_t;
inline constexpr OptionWord kPSetPlain = 2;  // One point in an explicit colour.
inline constexpr OptionWord kLinePlain = 6;  // A line between two explicit points, explicit colour.

inline constexpr bool failed(Status status) {
  return status < 0;
}

// For the few functions that every pixel goes through: inlined into the caller's loop, their
// checks fold away where the values are known to pass them.
#define FORMS_HOT [[gnu::always_inline]] inline

}  // namespace forms
