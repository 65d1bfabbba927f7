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

// A message from outside, such as a toolkit's, as one line: every run of white space, line
// ends among it, becomes one space, white space at either end goes, and the rest is made
// printable as above.
std::string oneLine(std::string_view text, std::size_t longest = 300);

}  // namespace forms
