#pragma once
// Reals of the logic: the 80-bit extended format, 64-bit significand,
// rounded to nearest with ties to even after every operation. On x86-64
// with GCC or Clang that is the FPU's own long double; elsewhere (and with
// ATTRACTOR_SOFT_REALS) the project's software type, with the same results
// and the same fault flags.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "services/reals/SoftExtended.h"

#if defined(ATTRACTOR_SOFT_REALS) || !(defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)))
#define ATTRACTOR_REALS_IN_SOFTWARE 1
#endif

namespace attractor::services {

// The fields of an extended real: the sign and biased exponent, and the
// significand with its explicit integer bit.
struct RealBits {
  std::uint16_t signAndExponent = 0;
  std::uint64_t significand = 0;
  friend bool operator==(const RealBits&, const RealBits&) = default;
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The x87's own square root, with its flags: a C library's sqrtl may answer
// a negative operand itself, without raising the invalid operation.
inline long double x87SquareRoot(long double x) {
  long double root;
  asm("fsqrt" : "=t"(root) : "0"(x));
  return root;
}
#endif

// The faults of the logic's arithmetic, as an operation raises them.
enum class RaisedFault : std::uint8_t { none, overflow, divisionByZero, invalid };

#if defined(ATTRACTOR_REALS_IN_SOFTWARE)

using Real = SoftExtended;

constexpr Real fromSingle(float value) {
  return SoftExtended::fromFloat(value);
}
constexpr Real fromDouble(double value) {
  return SoftExtended::fromDouble(value);
}
constexpr Real fromInt16(std::int16_t value) {
  return SoftExtended::fromInt64(value);
}
constexpr Real fromInt64(std::int64_t value) {
  return SoftExtended::fromInt64(value);
}
inline Real realFromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
  return SoftExtended::fromBits(signAndExponent, significand);
}
inline RealBits bitsOf(Real x) {
  return {x.signAndExponent(), x.significand()};
}
inline bool isFinite(Real x) {
  return x.isFinite();
}
inline Real squareRoot(Real x) {
  return x.sqrt();
}
// What the computation raised, the flags cleared before it.
template <typename Compute>
RaisedFault faultRaisedBy(Compute compute) {
  SoftFlags::raised() = 0;
  static_cast<void>(compute());
  const unsigned raised = SoftFlags::raised();
  if ((raised & SoftFlags::kOverflow) != 0) {
    return RaisedFault::overflow;
  }
  if ((raised & SoftFlags::kDivisionByZero) != 0) {
    return RaisedFault::divisionByZero;
  }
  return (raised & SoftFlags::kInvalid) != 0 ? RaisedFault::invalid : RaisedFault::none;
}

#else

using Real = long double;
static_assert(std::numeric_limits<Real>::digits == 64, "reals must be the 80-bit extended format");

// Constants enter with the precision they were stored in.
constexpr Real fromSingle(float value) {
  return static_cast<Real>(value);
}
constexpr Real fromDouble(double value) {
  return static_cast<Real>(value);
}
constexpr Real fromInt16(std::int16_t value) {
  return static_cast<Real>(value);
}
constexpr Real fromInt64(std::int64_t value) {
  return static_cast<Real>(value);
}
// The real with these fields of the extended format: the sign and biased
// exponent, and the significand with its explicit integer bit.
inline Real realFromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
  Real value = 0;
  std::memcpy(&value, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<char*>(&value) + sizeof significand, &signAndExponent, sizeof signAndExponent);
  return value;
}
inline RealBits bitsOf(Real x) {
  RealBits bits;
  std::memcpy(&bits.significand, &x, sizeof bits.significand);
  std::memcpy(&bits.signAndExponent, reinterpret_cast<const char*>(&x) + sizeof bits.significand,
              sizeof bits.signAndExponent);
  return bits;
}
inline bool isFinite(Real x) {
  return std::isfinite(x);
}
inline Real squareRoot(Real x) {
  return x87SquareRoot(x);
}
template <typename Compute>
RaisedFault faultRaisedBy(Compute compute) {
  std::feclearexcept(FE_ALL_EXCEPT);
  // The compiler does not see the flags: without this barrier it may reuse
  // an earlier result, or compute before the flags are cleared.
  asm volatile("" ::: "memory");
  volatile Real recomputed = compute();  // volatile: the flags need the operations done
  static_cast<void>(recomputed);
  if (std::fetestexcept(FE_OVERFLOW) != 0) {
    return RaisedFault::overflow;
  }
  if (std::fetestexcept(FE_DIVBYZERO) != 0) {
    return RaisedFault::divisionByZero;
  }
  return std::fetestexcept(FE_INVALID) != 0 ? RaisedFault::invalid : RaisedFault::none;
}

#endif

}  // namespace attractor::services
