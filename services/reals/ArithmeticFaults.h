#pragma once
// The pending arithmetic error of the logic's own arithmetic: the first
// fault noted (6 overflow, 11 division by zero, 5 other) waits until a
// service takes it.
#include "services/ErrorCodes.h"

namespace attractor::services {

class ArithmeticFaults {
 public:
  static constexpr int kNone = 0;
  static constexpr int kInvalid = kErrorArgument;
  static constexpr int kOverflow = kErrorOverflow;
  static constexpr int kDivisionByZero = kErrorDivisionByZero;

  void note(int code) {
    if (pending_ == kNone) {
      pending_ = code;
    }
  }
  [[nodiscard]] int pending() const { return pending_; }
  int take() {
    const int code = pending_;
    pending_ = kNone;
    return code;
  }

 private:
  int pending_ = kNone;
};

}  // namespace attractor::services
