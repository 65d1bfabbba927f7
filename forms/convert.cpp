#include "forms/convert.h"

#include <charconv>

namespace forms {

std::string integerToText(Integer value) {
  // "-32768" is the longest text an Integer has.
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

}  // namespace forms
