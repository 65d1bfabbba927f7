#include "forms/win32/text.h"

#include "forms/win32/platform.h"

#include <limits>
#include <stdexcept>

namespace forms::win32 {

namespace {

// The length of a text as the conversion calls take it.
int callLength(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw std::length_error("a text is too long to convert");
  return static_cast<int>(size);
}

}  // namespace

std::wstring wide(std::string_view utf8) {
  if (utf8.empty())
    return {};
  // Without MB_ERR_INVALID_CHARS, invalid bytes are replaced rather than refused.
  const int length = callLength(utf8.size());
  const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (needed <= 0)
    throw std::runtime_error("a text cannot be converted to UTF-16");
  std::wstring result(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, result.data(), needed);
  return result;
}

std::string utf8(std::wstring_view utf16) {
  if (utf16.empty())
    return {};
  const int length = callLength(utf16.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0)
    throw std::runtime_error("a text cannot be converted to UTF-8");
  std::string result(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, result.data(), needed, nullptr, nullptr);
  return result;
}

}  // namespace forms::win32
