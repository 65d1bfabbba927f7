#pragma once

// A recording fake of the window and its two picture boxes. It serves any dimension and any
// colour, logs every call with its arguments in one shared log, counts the references held on
// each object, and can make the N-th call of a chosen operation fail with a chosen status,
// through the same fault injector as the real window.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/faults.h"
#include "forms/held.h"
#include "forms/types.h"

namespace fake {

using Op = forms::Operation;

struct Call {
  Call(std::string object, Op op, forms::Single x1 = 0, forms::Single y1 = 0, forms::Single x2 = 0,
       forms::Single y2 = 0, forms::Colour colour = 0, forms::OptionWord option = 0,
       std::string text = {})
      : object(std::move(object)),
        op(op),
        x1(x1),
        y1(y1),
        x2(x2),
        y2(y2),
        colour(colour),
        option(option),
        text(std::move(text)) {}

  std::string object;
  Op op;
  forms::Single x1, y1, x2, y2;
  forms::Colour colour;  // Drawn for PSet and Line, returned for Point.
  forms::OptionWord option;
  std::string text;  // Caption only.
  bool operator==(const Call&) const = default;
};

// A chosen call that fails: the nth (counted from 1) call of op, on any object.
struct Failure {
  Op op;
  int nth = 1;
  forms::Status status = forms::kFailed;
};

class Recorder {
 public:
  std::vector<Call> log;
  // Armed with the first call that is recorded.
  std::optional<Failure> failure;

  // Logs the call and tells whether it is the one chosen to fail.
  forms::Status record(Call call) {
    if (failure && !armed_) {
      faults_.arm(failure->op, failure->nth, failure->status);
      armed_ = true;
    }
    const Op op = call.op;
    ++counts_[static_cast<int>(op)];
    log.push_back(std::move(call));
    return faults_.check(op);
  }
  int count(Op op) const { return counts_[static_cast<int>(op)]; }

 private:
  forms::FaultInjector faults_;
  bool armed_ = false;
  int counts_[6] = {};
};

class FakeBox {
 public:
  FakeBox(std::string name, Recorder& recorder) : name_(std::move(name)), recorder_(&recorder) {}

  // Dimensions: successive reads return successive entries; the last one repeats.
  std::vector<forms::Single> widths{320};
  std::vector<forms::Single> heights{240};
  std::function<forms::Colour(forms::Single, forms::Single)> colourAt =
      [](forms::Single, forms::Single) { return forms::Colour{0}; };

  int held = 0;

  std::string_view name() const { return name_; }
  void addRef() { ++held; }
  void release() { --held; }

  forms::Status getScaleWidth(forms::Single& out) {
    out = next(widths, widthReads_);
    return recorder_->record({name_, Op::ScaleWidth, out});
  }
  forms::Status getScaleHeight(forms::Single& out) {
    out = next(heights, heightReads_);
    return recorder_->record({name_, Op::ScaleHeight, out});
  }
  forms::Status point(forms::Single x, forms::Single y, forms::Colour& out) {
    out = colourAt(x, y);
    return recorder_->record({name_, Op::Point, x, y, 0, 0, out});
  }
  forms::Status pset(forms::OptionWord option, forms::Single x, forms::Single y,
                     forms::Colour colour) {
    return recorder_->record({name_, Op::PSet, x, y, 0, 0, colour, option});
  }
  forms::Status line(forms::OptionWord option, forms::Single x1, forms::Single y1, forms::Single x2,
                     forms::Single y2, forms::Colour colour) {
    return recorder_->record({name_, Op::Line, x1, y1, x2, y2, colour, option});
  }

 private:
  static forms::Single next(const std::vector<forms::Single>& values, std::size_t& reads) {
    const std::size_t at = std::min(reads++, values.size() - 1);
    return values[at];
  }

  std::string name_;
  Recorder* recorder_;
  std::size_t widthReads_ = 0;
  std::size_t heightReads_ = 0;
};

class FakeForm {
 public:
  using PictureBoxType = FakeBox;

  forms::Integer minx = -7;
  forms::Integer miny = -7;
  forms::Integer maxx = -7;
  forms::Integer maxy = -7;

  Recorder recorder;
  FakeBox picture1{"Picture1", recorder};
  FakeBox picture2{"Picture2", recorder};
  std::string caption = "Form1";
  int held = 0;

  std::string_view name() const { return "Form1"; }
  void addRef() { ++held; }
  void release() { --held; }
  forms::Held<FakeBox> Picture1() { return forms::Held<FakeBox>(picture1); }
  forms::Held<FakeBox> Picture2() { return forms::Held<FakeBox>(picture2); }

  forms::Status putCaption(std::string_view text) {
    const forms::Status status =
        recorder.record({"Form1", Op::Caption, 0, 0, 0, 0, 0, 0, std::string(text)});
    if (!forms::failed(status))
      caption = std::string(text);
    return status;
  }

  // References held on the window and both boxes together.
  int heldAnywhere() const { return held + picture1.held + picture2.held; }
};

}  // namespace fake
