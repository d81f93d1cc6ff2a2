#pragma once
// The arithmetic-fault convention for one assignment of the logic: when the
// computation overflows (or divides by zero, or is invalid), the assignment
// is abandoned, the variable keeps its value and the first fault is noted.
#include "services/reals/ArithmeticFaults.h"
#include "services/reals/Reals.h"

namespace attractor::services {

// From finite operands, +, - and x give a finite result unless a fault
// happened on the way, so the check is one test of the result; the fault is
// told apart only then, by computing once more with the flags watched (the
// FPU's, or the software type's).
template <typename Compute>
inline void guardedAssign(Real& target, ArithmeticFaults& faults, Compute compute) {
  const Real value = compute();
  if (isFinite(value)) [[likely]] {
    target = value;
    return;
  }
  switch (faultRaisedBy(compute)) {
    case RaisedFault::overflow:
      faults.note(ArithmeticFaults::kOverflow);
      break;
    case RaisedFault::divisionByZero:
      faults.note(ArithmeticFaults::kDivisionByZero);
      break;
    default:
      faults.note(ArithmeticFaults::kInvalid);
      break;
  }
}

}  // namespace attractor::services
