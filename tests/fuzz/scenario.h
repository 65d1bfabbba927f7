#pragma once

// A fuzz input read as a scenario for one run of the detection: the dimensions that the
// source box reports, read after read; the colour of every pixel; and optionally one call
// that fails with a chosen status. Short inputs read as zeros, so every input is a scenario.

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "tests/support/fake_form.h"

namespace fuzz {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint8_t byte() { return at_ < data_.size() ? data_[at_++] : 0; }
  std::uint32_t word() {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
      w |= std::uint32_t{byte()} << (8 * i);
    return w;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

inline const std::vector<float>& edgeDimensions() {
  static const std::vector<float> values = {0.0f,
                                            1.0f,
                                            2.0f,
                                            3.0f,
                                            4.0f,
                                            5.0f,
                                            7.0f,
                                            10.0f,
                                            0.5f,
                                            1.5f,
                                            2.5f,
                                            3.4f,
                                            4.5f,
                                            -1.0f,
                                            -3.0f,
                                            320.0f,
                                            240.0f,
                                            237.0f,
                                            32767.0f,
                                            32768.0f,
                                            32767.5f,
                                            -32768.0f,
                                            -32768.5f,
                                            -32769.0f,
                                            std::numeric_limits<float>::quiet_NaN(),
                                            std::numeric_limits<float>::infinity(),
                                            -std::numeric_limits<float>::infinity(),
                                            std::numeric_limits<float>::signaling_NaN(),
                                            1e10f,
                                            -1e10f,
                                            2147483647.0f,
                                            3e9f,
                                            100.0f,
                                            50.0f,
                                            64.0f,
                                            12.0f,
                                            13.0f,
                                            1e-40f};
  return values;
}

inline const std::vector<forms::Colour>& edgeColours() {
  static const std::vector<forms::Colour> values = {0,
                                                    -1,
                                                    255,
                                                    200,
                                                    201,
                                                    0x32FF,
                                                    0x31FF,
                                                    0x3200FF,
                                                    0x3100FF,
                                                    0xFF8000,
                                                    0xFFFFFF,
                                                    0x1000000,
                                                    0x010000FF,
                                                    0xFF0000,
                                                    0x00FF00,
                                                    0x0000C9,
                                                    0x0000C8,
                                                    std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max(),
                                                    static_cast<forms::Colour>(0xFF0000FF),
                                                    static_cast<forms::Colour>(0x800000C9),
                                                    -256,
                                                    -65536,
                                                    0x00313131 + 0xC9 - 0x31};
  return values;
}

struct Scenario {
  std::vector<float> widths, heights;
  std::vector<forms::Colour> colours;
  std::uint32_t strideX = 0, strideY = 0;
  std::optional<fake::Failure> failure;

  // The colour of pixel (x, y), as the fake serves it.
  forms::Colour colourAt(float x, float y) const {
    const auto i = static_cast<std::uint64_t>(static_cast<std::int64_t>(x) / 3) * strideX +
                   static_cast<std::uint64_t>(static_cast<std::int64_t>(y) / 3) * strideY;
    return colours[i % colours.size()];
  }
};

inline float dimension(Reader& in) {
  const std::uint8_t selector = in.byte();
  if (selector < 0xF0)
    return edgeDimensions()[selector % edgeDimensions().size()];
  // Bit for bit, by copying: Emscripten's library has no std::bit_cast.
  const std::uint32_t word = in.word();
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

inline Scenario readScenario(std::span<const std::uint8_t> data) {
  Reader in(data);
  Scenario s;
  const int widths = 1 + in.byte() % 4, heights = 1 + in.byte() % 4;
  for (int i = 0; i < widths; ++i)
    s.widths.push_back(dimension(in));
  for (int i = 0; i < heights; ++i)
    s.heights.push_back(dimension(in));
  const int colours = 1 + in.byte() % 8;
  for (int i = 0; i < colours; ++i) {
    const std::uint8_t selector = in.byte();
    s.colours.push_back(selector < 0xF0 ? edgeColours()[selector % edgeColours().size()]
                                        : static_cast<forms::Colour>(in.word()));
  }
  s.strideX = in.byte();
  s.strideY = in.byte();
  const std::uint8_t failure = in.byte() % 7;
  if (failure != 0) {
    const int low = in.byte();
    const int high = in.byte();
    fake::Failure f{static_cast<fake::Op>(failure - 1), 1 + (low | high << 8), forms::kFailed};
    switch (in.byte() % 4) {
      case 0:
        f.status = -1;
        break;
      case 1:
        f.status = -2;
        break;
      case 2:
        f.status = std::numeric_limits<std::int32_t>::min();
        break;
      default:
        f.status = static_cast<forms::Status>(in.word());
        break;
    }
    s.failure = f;
  }
  return s;
}

}  // namespace fuzz
