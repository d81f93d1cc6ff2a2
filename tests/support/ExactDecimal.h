#pragma once
// Extended reals written as decimals in tests, rounded once from the exact
// rational (GMP), the same on every processor: the built-in long double
// literal is the x87 format only on x86.
#include <array>
#include <cstdint>
#include <string>

#include "services/reals/Reals.h"

namespace attractor::testing {

// The normal extended number nearest to digits x 10^exponent (digits > 0),
// ties to even.
services::Real nearestExtended(const std::string& digits, int exponent);

// A decimal as C writes one: sign, digits with an optional point, an
// optional exponent ("-1.25e-3").
services::Real realFromDecimal(const std::string& text);

// The exact value sig x 2^(biased exponent - 16383 - 63) of an extended
// real's fields (a denormal's exponent field counts as 1), nonzero and
// finite, rounded once to `digits` significant decimal digits, ties to
// even: the digits without trailing zeros, and the power of ten of the
// first.
struct DecimalDigits {
  std::string digits;
  int first = 0;
  friend bool operator==(const DecimalDigits&, const DecimalDigits&) = default;
};
DecimalDigits roundedDecimal(std::uint16_t signAndExponent, std::uint64_t significand, int digits);

// How limbs x 2^exponent (a whole number, the least significant 64 bits
// first) stands to 10^power.
enum class Nearness : std::uint8_t { exact, withinHalfAUnit, further };
Nearness nearnessToPowerOfTen(const std::array<std::uint64_t, 2>& limbs, int exponent, int power);

inline namespace literals {
// 2.7_real: the extended number nearest to 2.7.
inline services::Real operator""_real(const char* text) {
  return realFromDecimal(text);
}
}  // namespace literals

}  // namespace attractor::testing
