#pragma once

// Reads a file that the build generated next to the bytes it embeds in the program, so that a
// test can check that both are the same. CTest names the folder of the generated assets in
// FINE_COLOR_ASSETS_DIR; run by hand without it, there is nothing to read.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

inline std::optional<std::vector<std::uint8_t>> readGenerated(const std::string& name) {
  const char* folder = std::getenv("FINE_COLOR_ASSETS_DIR");
  if (folder == nullptr)
    return std::nullopt;
  const std::string path = std::string(folder) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}};
}

}  // namespace testsupport
