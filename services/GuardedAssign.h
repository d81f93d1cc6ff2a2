#pragma once
// The arithmetic-fault convention for one assignment of the logic: when the
// computation overflows (or divides by zero, or is invalid), the assignment
// is abandoned, the variable keeps its value and the first fault is noted.
#include <cfenv>
#include <cmath>

#include "services/ArithmeticFaults.h"
#include "services/Reals.h"

namespace attractor::services {

// From finite operands, +, - and x give a finite result unless a fault
// happened on the way, so the check is one test of the result; the fault is
// told apart only then, by computing once more with the flags watched.
template <typename Compute>
inline void guardedAssign(Real& target, ArithmeticFaults& faults, Compute compute) {
  const Real value = compute();
  if (std::isfinite(value)) [[likely]] {
    target = value;
    return;
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  // The compiler does not see the flags: without this barrier it may reuse
  // the first result, or compute before the flags are cleared.
  asm volatile("" ::: "memory");
  volatile Real recomputed = compute();  // volatile: the flags need the operations done
  static_cast<void>(recomputed);
  if (std::fetestexcept(FE_OVERFLOW) != 0) {
    faults.note(ArithmeticFaults::kOverflow);
  } else if (std::fetestexcept(FE_DIVBYZERO) != 0) {
    faults.note(ArithmeticFaults::kDivisionByZero);
  } else {
    faults.note(ArithmeticFaults::kInvalid);
  }
}

}  // namespace attractor::services
