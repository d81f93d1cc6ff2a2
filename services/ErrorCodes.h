#pragma once
// The codes of the fatal-error report, also the codes under which the
// logic's arithmetic faults wait (see ArithmeticFaults).
namespace attractor::services {

inline constexpr int kErrorArgument = 5;  // an argument outside the service's range, or an invalid operation
inline constexpr int kErrorOverflow = 6;
inline constexpr int kErrorOutOfMemory = 7;
inline constexpr int kErrorDivisionByZero = 11;

}  // namespace attractor::services
