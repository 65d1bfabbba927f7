#pragma once

// A test seam: makes the N-th call of one operation on a window or its picture boxes report
// a failure status, once. Only the faulty view of a window (fault_view.h) consults it, and a
// run goes through that view only while the injector is armed.

#include <functional>
#include <utility>

#include "forms/types.h"

namespace forms {

enum class Operation { ScaleWidth, ScaleHeight, Point, PSet, Line, Caption };

class FaultInjector {
 public:
  // The nth call (counted from 1, from now on) of the operation returns the status.
  void arm(Operation operation, int nth, Status status) {
    operation_ = operation;
    remaining_ = nth;
    status_ = status;
    armed_ = true;
  }
  // At the nth call of the operation the probe runs, and the call goes on as usual. Tests use
  // it to act in the middle of a run, or to make the run slow.
  void probe(Operation operation, int nth, std::function<void()> probe) {
    arm(operation, nth, kOk);
    probe_ = std::move(probe);
  }
  bool armed() const { return armed_; }

  // The status that this call of the operation is to report.
  Status check(Operation operation) {
    if (!armed_ || operation != operation_ || --remaining_ > 0)
      return kOk;
    armed_ = false;
    if (probe_)
      std::exchange(probe_, nullptr)();
    return status_;
  }

 private:
  bool armed_ = false;
  Operation operation_ = Operation::Point;
  int remaining_ = 0;
  Status status_ = kFailed;
  std::function<void()> probe_;
};

}  // namespace forms
