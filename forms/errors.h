#pragma once

// The errors that the forms services raise. Errors are thrown and never returned: a raising
// operation does not come back to its caller.

#include <exception>
#include <string>
#include <string_view>

#include "forms/types.h"

namespace forms {

// The numbers of the errors, stable so that a report can be looked up.
enum class ErrorNumber : int {
  kOverflow = 1,
  kFloatingPoint = 2,
  kCallFailed = 3,
};

// The base of every error raised by the services: a number and a description.
class Error : public std::exception {
 public:
  Error(ErrorNumber number, std::string description);

  ErrorNumber number() const noexcept { return number_; }
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  ErrorNumber number_;
  std::string description_;
};

// A value does not fit the type it is converted to, or a counter would step past its range.
class OverflowError : public Error {
 public:
  OverflowError();
};

// A floating-point step ended in an invalid operation, a division by zero or an overflow.
class FloatingPointError : public Error {
 public:
  FloatingPointError();
};

// A call on a control or on a window reported a failure status.
class CallFailedError : public Error {
 public:
  CallFailedError(Status status, std::string_view object, std::string_view interface,
                  std::string_view operation);

  Status status() const noexcept { return status_; }
  const std::string& object() const noexcept { return object_; }
  const std::string& interface() const noexcept { return interface_; }
  const std::string& operation() const noexcept { return operation_; }

 private:
  Status status_;
  std::string object_;
  std::string interface_;
  std::string operation_;
};

[[noreturn]] void raiseOverflow();
[[noreturn]] void raiseFloatingPoint();
[[noreturn]] void raiseCallFailed(Status status, std::string_view object,
                                  std::string_view interface, std::string_view operation);

// The failed-call check: a negative status raises the error that belongs to it; any other
// status returns.
FORMS_HOT void checkCall(Status status, std::string_view object, std::string_view interface,
                         std::string_view operation) {
  if (failed(status)) [[unlikely]] {
    raiseCallFailed(status, object, interface, operation);
  }
}

// What a status means, in words, for the description of a failed call.
std::string_view statusMeaning(Status status);

}  // namespace forms
