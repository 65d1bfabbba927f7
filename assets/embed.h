#pragma once

// Helpers for the build-time generators: writing a file, and writing the same bytes as a C++
// source that defines an accessor in namespace assets.

#include <cstdint>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>

namespace assets {

inline void writeBinary(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush())
    throw std::runtime_error("cannot write " + path);
}

// Writes a source file defining `std::span<const std::uint8_t> assets::NAME()`.
inline void writeEmbedded(const std::string& path, const std::string& name,
                          std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::trunc);
  out << "// Generated at build time; do not edit.\n"
         "#include <cstdint>\n#include <span>\n\nnamespace assets {\nnamespace {\n"
         "alignas(16) constexpr std::uint8_t kBytes[] = {\n";
  static const char* const kHex = "0123456789abcdef";
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    line += "0x";
    line += kHex[bytes[i] >> 4];
    line += kHex[bytes[i] & 15];
    line += ',';
    if (i % 24 == 23 || i + 1 == bytes.size()) {
      out << line << '\n';
      line.clear();
    }
  }
  out << "};\n}  // namespace\n\nstd::span<const std::uint8_t> " << name
      << "() { return kBytes; }\n\n}  // namespace assets\n";
  if (!out.flush())
    throw std::runtime_error("cannot write " + path);
}

}  // namespace assets
