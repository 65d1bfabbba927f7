#pragma once

// The one place where the program's UTF-8 texts meet the UTF-16 of the Win32 calls. Texts stay
// UTF-8 everywhere else; they are converted only as they are handed to the system or taken
// from it.

#include <string>
#include <string_view>

namespace forms::win32 {

// UTF-8 as UTF-16. A byte sequence that is not valid UTF-8 becomes U+FFFD.
std::wstring wide(std::string_view utf8);

// UTF-16 as UTF-8. An unpaired surrogate becomes U+FFFD.
std::string utf8(std::wstring_view utf16);

}  // namespace forms::win32
