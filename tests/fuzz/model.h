#pragma once

// An independent model of one detection run, written from the rules of the detection rather
// than from its code: it shares nothing with detect/ or with the conversions of forms/. Given
// a scenario it predicts every call, the four fields, the caption and the error.

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/fuzz/scenario.h"

namespace fuzz {

enum class Error { None, Overflow, FloatingPoint, CallFailed };

struct Outcome {
  std::vector<fake::Call> log;
  std::int16_t minx = -7, miny = -7, maxx = -7, maxy = -7;  // -7: never written.
  std::string caption = "Form1";
  Error error = Error::None;
  std::int32_t status = 0;
  bool tooLong = false;  // The run would make more calls than a fuzz input may cost.
};

class Model {
 public:
  explicit Model(const Scenario& s, std::size_t callBudget) : s_(s), budget_(callBudget) {}

  Outcome run() {
    try {
      body();
    } catch (const Stop&) {
    }
    return out_;
  }

 private:
  struct Stop {};

  const Scenario& s_;
  std::size_t budget_;
  Outcome out_;
  int counts_[6] = {};
  std::size_t widthReads_ = 0, heightReads_ = 0;

  [[noreturn]] void stop(Error e, std::int32_t status = 0) {
    out_.error = e;
    out_.status = status;
    throw Stop{};
  }

  // Logs a call; a call chosen to fail with a negative status ends the run.
  void call(fake::Call c) {
    if (out_.log.size() >= budget_) {
      out_.tooLong = true;
      throw Stop{};
    }
    const int n = ++counts_[static_cast<int>(c.op)];
    const fake::Op op = c.op;
    out_.log.push_back(std::move(c));
    if (s_.failure && s_.failure->op == op && s_.failure->nth == n && s_.failure->status < 0) {
      stop(Error::CallFailed, s_.failure->status);
    }
  }

  float read(bool width) {
    const auto& values = width ? s_.widths : s_.heights;
    std::size_t& reads = width ? widthReads_ : heightReads_;
    const float v = values[std::min(reads++, values.size() - 1)];
    call({"Picture1", width ? fake::Op::ScaleWidth : fake::Op::ScaleHeight, v});
    return v;
  }

  // A whole number in [lo, hi], nearest to v with ties to even, or the overflow error.
  std::int64_t nearest(double v, double lo, double hi) {
    if (std::isnan(v))
      stop(Error::Overflow);
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    if (r < lo || r > hi)
      stop(Error::Overflow);
    return static_cast<std::int64_t>(r);
  }
  std::int16_t integer(double v) { return static_cast<std::int16_t>(nearest(v, -32768, 32767)); }
  std::int16_t narrow(std::int64_t v) {
    if (v < -32768 || v > 32767)
      stop(Error::Overflow);
    return static_cast<std::int16_t>(v);
  }

  static bool signalling(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return std::isnan(v) && (bits & 0x00400000u) == 0;
  }
  std::int64_t bound(float dimension) {
    // The only floating-point fault that loading a Single and subtracting 1.0 can raise is
    // the invalid operation of a signalling NaN.
    if (signalling(dimension))
      stop(Error::FloatingPoint);
    return nearest(static_cast<double>(dimension) - 1.0, -2147483648.0, 2147483647.0);
  }
  std::int64_t step(std::int64_t counter) {
    if (counter + 3 > 2147483647)
      stop(Error::Overflow);
    return counter + 3;
  }

  void body() {
    out_.minx = integer(read(true));
    out_.miny = integer(read(false));
    out_.maxx = 0;
    out_.maxy = 0;
    const std::int64_t lastRow = bound(read(false));
    for (std::int64_t y = 1; y <= lastRow; y = step(y)) {
      const std::int64_t lastColumn = bound(read(true));
      for (std::int64_t x = 1; x <= lastColumn; x = step(x)) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const std::int64_t c = s_.colourAt(fx, fy);
        for (int i = 0; i < 3; ++i)
          call({"Picture1", fake::Op::Point, fx, fy, 0, 0, static_cast<std::int32_t>(c)});
        // Components: the low byte; the second byte of the quotient truncated towards
        // zero; and the unmasked quotient by 65536, truncated towards zero.
        const std::int64_t r = ((c % 256) + 256) % 256;
        const auto q256 = static_cast<std::int64_t>(std::trunc(static_cast<double>(c) / 256.0));
        const std::int64_t g = ((q256 % 256) + 256) % 256;
        const auto b = static_cast<std::int64_t>(std::trunc(static_cast<double>(c) / 65536.0));
        const bool red = r > 200 && g < 50 && b < 50;
        if (red) {
          if (out_.minx > x)
            out_.minx = narrow(x);
          if (out_.maxx < x)
            out_.maxx = narrow(x);
          if (out_.miny > y)
            out_.miny = narrow(y);
          if (out_.maxy < y)
            out_.maxy = narrow(y);
        }
        call({"Picture2", fake::Op::PSet, fx, fy, 0, 0, red ? 0 : 0xFFFFFF, 2});
      }
    }
    const float l = out_.minx, t = out_.miny, r = out_.maxx, b = out_.maxy;
    call({"Picture2", fake::Op::Line, l, t, r, t, 255, 6});
    call({"Picture2", fake::Op::Line, r, t, r, b, 255, 6});
    call({"Picture2", fake::Op::Line, l, b, r, b, 255, 6});
    call({"Picture2", fake::Op::Line, l, t, l, b, 255, 6});
    const std::string text =
        "Minx=" + std::to_string(out_.minx) + " Maxx=" + std::to_string(out_.maxx) +
        " Miny=" + std::to_string(out_.miny) + " Maxy=" + std::to_string(out_.maxy);
    call({"Form1", fake::Op::Caption, 0, 0, 0, 0, 0, 0, text});
    out_.caption = text;
  }
};

}  // namespace fuzz
