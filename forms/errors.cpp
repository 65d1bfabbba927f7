#include "forms/errors.h"

#include <string>
#include <utility>

namespace forms {

Error::Error(ErrorNumber number, std::string description)
    : number_(number), description_(std::move(description)) {}

OverflowError::OverflowError()
    : Error(ErrorNumber::kOverflow, "Overflow: a value does not fit the type that holds it") {}

FloatingPointError::FloatingPointError()
    : Error(ErrorNumber::kFloatingPoint,
            "Floating-point fault: an invalid operation, a division by zero or an overflow") {}

namespace {

std::string describeFailedCall(Status status, std::string_view object, std::string_view interface,
                               std::string_view operation) {
  std::string text = "Call failed: ";
  text.append(object).append(".").append(operation);
  text.append(" (").append(interface).append(") reported status ");
  text.append(std::to_string(status)).append(": ").append(statusMeaning(status));
  return text;
}

}  // namespace

CallFailedError::CallFailedError(Status status, std::string_view object, std::string_view interface,
                                 std::string_view operation)
    : Error(ErrorNumber::kCallFailed, describeFailedCall(status, object, interface, operation)),
      status_(status),
      object_(object),
      interface_(interface),
      operation_(operation) {}

std::string_view statusMeaning(Status status) {
  switch (status) {
    case kFailed:
      return "the operation could not be carried out";
    case kInvalidArgument:
      return "an argument is not one the operation takes";
    case kOutOfMemory:
      return "out of memory";
    default:
      return status < 0 ? "unknown failure" : "success";
  }
}

void raiseOverflow() {
  throw OverflowError();
}
void raiseFloatingPoint() {
  throw FloatingPointError();
}
void raiseCallFailed(Status status, std::string_view object, std::string_view interface,
                     std::string_view operation) {
  throw CallFailedError(status, object, interface, operation);
}

}  // namespace forms
