#include "forms/text.h"

#include <cstdint>

namespace forms {

namespace {

// The next character of UTF-8 text and its length in bytes, or nothing for an invalid,
// overlong or cut-off sequence.
struct Decoded {
  char32_t character;
  std::size_t length;  // 0 when the bytes are not valid.
};

Decoded decodeOne(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    return {lead, 1};
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else {
    return {0, 0};
  }
  if (at + length > text.size())
    return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80)
      return {0, 0};
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return {0, 0};
  return {c, length};
}

bool showable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
    return false;  // Control characters, among them the escape of terminal sequences.
  if (c == 0x2028 || c == 0x2029)
    return false;  // Line and paragraph separators.
  if ((c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
    return false;  // Marks and overrides of the text's direction.
  return c != 0xFEFF && c != 0xFFFD;
}

}  // namespace

std::string printable(std::string_view text, std::size_t longest) {
  std::string shown;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (characters == longest) {
      shown += "…";
      break;
    }
    const Decoded d = decodeOne(text, at);
    if (d.length == 0 || !showable(d.character)) {
      shown += '?';
      at += d.length == 0 ? 1 : d.length;
    } else {
      shown.append(text.substr(at, d.length));
      at += d.length;
    }
    ++characters;
  }
  return shown;
}

std::string oneLine(std::string_view text, std::size_t longest) {
  std::string joined;
  bool space = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      space = !joined.empty();
      continue;
    }
    if (space)
      joined += ' ';
    space = false;
    joined += c;
  }
  return printable(joined, longest);
}

}  // namespace forms
