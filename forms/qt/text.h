#pragma once

#include <QString>
#include <string_view>

namespace forms::qt {

// A UTF-8 text of the forms services as the toolkit's string.
inline QString qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace forms::qt
