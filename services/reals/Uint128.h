#pragma once
// A 128-bit unsigned integer as two 64-bit halves, with the few operations
// the software extended type needs. Written on the halves so that every
// target compiles them inline: WebAssembly has no 128-bit instructions, and
// its compiler turns the built-in 128-bit shifts, products and quotients
// into library calls. The product of two 64-bit numbers uses the built-in type where the
// processor multiplies into a register pair.
#include <bit>
#include <cstdint>

namespace attractor::services {

struct Uint128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend constexpr bool operator==(Uint128, Uint128) = default;
};

constexpr Uint128 operator+(Uint128 a, Uint128 b) {
  const std::uint64_t low = a.low + b.low;
  return {a.high + b.high + static_cast<std::uint64_t>(low < a.low), low};
}

constexpr Uint128 operator-(Uint128 a, Uint128 b) {
  return {a.high - b.high - static_cast<std::uint64_t>(a.low < b.low), a.low - b.low};
}

constexpr Uint128 operator^(Uint128 a, Uint128 b) {
  return {a.high ^ b.high, a.low ^ b.low};
}

constexpr Uint128 operator|(Uint128 a, Uint128 b) {
  return {a.high | b.high, a.low | b.low};
}

constexpr bool operator<(Uint128 a, Uint128 b) {
  return (a.high < b.high) | ((a.high == b.high) & (a.low < b.low));
}

constexpr bool isZero(Uint128 x) {
  return (x.high | x.low) == 0;
}

// 0..128 for zero.
constexpr int leadingZeros(Uint128 x) {
  return x.high != 0 ? std::countl_zero(x.high) : 64 + std::countl_zero(x.low);
}

// Shifts by any count from 0; 128 and more give zero.
constexpr Uint128 shiftLeft(Uint128 x, int count) {
  if (count >= 128) {
    return {};
  }
  if (count >= 64) {
    return {x.low << (count - 64), 0};
  }
  // Two steps for the low half's carry, so that a count of 0 shifts by 64 nowhere.
  return {(x.high << count) | ((x.low >> 1) >> (63 - count)), x.low << count};
}

constexpr Uint128 shiftRight(Uint128 x, int count) {
  if (count >= 128) {
    return {};
  }
  if (count >= 64) {
    return {0, x.high >> (count - 64)};
  }
  return {x.high >> count, (x.low >> count) | ((x.high << 1) << (63 - count))};
}

// Shifted right with every bit shifted out kept as a 1 in the lowest bit,
// so that a rounding after it still tells "exactly half" from "more than
// half".
constexpr Uint128 shiftRightSticky(Uint128 x, int count) {
  const Uint128 kept = shiftRight(x, count);
  const bool lost = shiftLeft(kept, count) != x || (count >= 128 && !isZero(x));
  return {kept.high, kept.low | static_cast<std::uint64_t>(lost)};
}

// The full product of two 64-bit numbers from four 32-bit ones.
constexpr Uint128 multiplyByHalves(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kLow32 = 0xFFFF'FFFF;
  const std::uint64_t lowLow = (a & kLow32) * (b & kLow32);
  const std::uint64_t lowHigh = (a & kLow32) * (b >> 32);
  const std::uint64_t highLow = (a >> 32) * (b & kLow32);
  const std::uint64_t highHigh = (a >> 32) * (b >> 32);
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & kLow32) + (highLow & kLow32);
  return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32), (middle << 32) | (lowLow & kLow32)};
}

// A quotient and what is left of the dividend.
struct Division {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

// n / d for a quotient that fits 64 bits (n.high < d), in two steps of
// 32-bit digits on 64-bit operations (long division with a normalised
// divisor, each digit guessed from the divisor's top half and corrected).
constexpr Division divide(Uint128 n, std::uint64_t d) {
  constexpr std::uint64_t kDigit = std::uint64_t{1} << 32;
  const int shift = std::countl_zero(d);
  const std::uint64_t v = d << shift;
  const Uint128 u = shiftLeft(n, shift);
  const std::uint64_t vHigh = v >> 32;
  const std::uint64_t vLow = v & (kDigit - 1);
  const std::uint64_t uHigh = u.low >> 32;
  const std::uint64_t uLow = u.low & (kDigit - 1);
  // One digit of the quotient from the running remainder and the next digit.
  const auto digit = [&](std::uint64_t top, std::uint64_t next) {
    std::uint64_t q = top / vHigh;
    std::uint64_t rest = top - q * vHigh;
    while (q >= kDigit || q * vLow > ((rest << 32) | next)) {
      --q;
      rest += vHigh;
      if (rest >= kDigit) {
        break;
      }
    }
    return q;
  };
  const std::uint64_t qHigh = digit(u.high, uHigh);
  const std::uint64_t middle = ((u.high << 32) | uHigh) - qHigh * v;  // below v: it fits
  const std::uint64_t qLow = digit(middle, uLow);
  const std::uint64_t rest = ((middle << 32) | uLow) - qLow * v;
  return {(qHigh << 32) | qLow, rest >> shift};
}

constexpr Uint128 multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__) && !defined(__wasm__)
  __extension__ typedef unsigned __int128 Wide;
  const Wide product = Wide{a} * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  return multiplyByHalves(a, b);
#endif
}

}  // namespace attractor::services
