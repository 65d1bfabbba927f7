#pragma once

// Texts from outside the program, made safe to show in one line of a message.

#include <cstddef>
#include <string>
#include <string_view>

namespace forms {

// The text as it can be shown in one line: valid UTF-8 with every control character, every
// invalid byte and every character that changes the direction of the text replaced by '?',
// and cut after `longest` characters, with "…" to show it.
std::string printable(std::string_view text, std::size_t longest = 60);

}  // namespace forms
