/*
 * Runs one SoftOp in hardware: the operands become long doubles, the fault flags are cleared, the
 * operation is done, and its result bits and flags are packed into a SoftOutcome. The flags are
 * sticky state of the floating-point environment, so clearing, computing and reading must keep
 * that order. On other processors or compilers nothing here is declared, so users test
 * ATTRACTOR_HAS_X87 first.
 */
#pragma once
// The outcomes of the software type's operations as the x87 itself gives
// them: its long double is the same format, so the operands pass bit for
// bit. On x86-64 only.
#include <cfenv>
#include <cmath>
#include <cstring>

#include "services/reals/Reals.h"
#include "tests/support/Opaque.h"
#include "tests/support/SoftVectors.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ATTRACTOR_HAS_X87 1

namespace attractor::testing {

// Little-endian layout: the significand fills bytes 0 to 7, sign and exponent bytes 8 and 9, the
// rest is padding. 1.0 is 0x3FFF with 0x8000000000000000.
inline long double onTheFpu(SoftExtended x) {
  long double v = 0;
  const std::uint64_t sig = x.significand();
  const std::uint16_t se = x.signAndExponent();
  std::memcpy(&v, &sig, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &se, 2);
  return v;
}

// Copies only the ten value bytes, so padding never reaches a digest.
inline SoftExtended fromTheFpu(long double v) {
  std::uint64_t sig = 0;
  std::uint16_t se = 0;
  std::memcpy(&sig, &v, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, 2);
  return SoftExtended::fromBits(se, sig);
}

inline unsigned raisedOnTheFpu() {
  // Underflow and inexact are left out, though the clearing below covers them too.
  const int raised = std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
  return ((raised & FE_OVERFLOW) != 0 ? services::SoftFlags::kOverflow : 0) |
         ((raised & FE_DIVBYZERO) != 0 ? services::SoftFlags::kDivisionByZero : 0) |
         ((raised & FE_INVALID) != 0 ? services::SoftFlags::kInvalid : 0);
}

inline SoftOutcome onTheFpu(SoftOp op, const SoftOperands& operands) {
  const long double a = opaque(onTheFpu(operands.a));
  const long double b = opaque(onTheFpu(operands.b));
  const std::uint64_t raw = opaque(operands.raw);
  std::feclearexcept(FE_ALL_EXCEPT);
  const auto number = [](long double r) {
    // The result passes through opaque before the flags are read, so that its faults are already
    // raised.
    const SoftExtended x = fromTheFpu(opaque(r));
    return SoftOutcome{x.signAndExponent(), x.significand(), raisedOnTheFpu()};
  };
  switch (op) {
    case SoftOp::add:
      return number(a + b);
    case SoftOp::subtract:
      return number(a - b);
    case SoftOp::multiply:
      return number(a * b);
    case SoftOp::divide:
      return number(a / b);
    case SoftOp::squareRoot:
      return number(services::x87SquareRoot(a));
    case SoftOp::toDouble: {
      // Rounding to double happens here, so 2^1024 becomes infinity and raises overflow.
      const double d = opaque(static_cast<double>(a));
      return {0, std::bit_cast<std::uint64_t>(d), raisedOnTheFpu()};
    }
    case SoftOp::toFloat: {
      const float f = opaque(static_cast<float>(a));
      return {0, std::bit_cast<std::uint32_t>(f), raisedOnTheFpu()};
    }
    case SoftOp::nearestInteger: {
      // Rounds by the current mode, ties to even by default: 2.5 gives 2.
      const long long n = opaque(std::llrint(a));
      return {0, static_cast<std::uint64_t>(n), raisedOnTheFpu()};
    }
    case SoftOp::floor:
      return number(std::floor(a));
    case SoftOp::fromDouble:
      return number(static_cast<long double>(std::bit_cast<double>(raw)));
    case SoftOp::fromInt64:
      // Taken as signed, so all bits set means -1; 64 significand bits hold every such integer
      // exactly.
      return number(static_cast<long double>(static_cast<std::int64_t>(raw)));
    case SoftOp::fromFloat: {
      // Loaded by the x87 itself: a conversion through SSE registers would quiet a signalling NaN before.
      const auto bits32 = static_cast<std::uint32_t>(raw);
      long double loaded = 0;
      asm volatile("flds %1" : "=t"(loaded) : "m"(bits32));
      return number(loaded);
    }
    case SoftOp::less: {
      // Either operand being a NaN makes this false.
      const bool less = opaque(a < b);
      return {0, static_cast<std::uint64_t>(less), raisedOnTheFpu()};
    }
  }
  return {};
}

}  // namespace attractor::testing

#endif
