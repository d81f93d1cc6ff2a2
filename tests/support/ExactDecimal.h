#pragma once
// Extended reals written as decimals in tests, rounded once from the exact
// rational (GMP), the same on every processor: the built-in long double
// literal is the x87 format only on x86.
#include <string>

#include "services/Reals.h"

namespace attractor::testing {

// The normal extended number nearest to digits x 10^exponent (digits > 0),
// ties to even.
services::Real nearestExtended(const std::string& digits, int exponent);

// A decimal as C writes one: sign, digits with an optional point, an
// optional exponent ("-1.25e-3").
services::Real realFromDecimal(const std::string& text);

inline namespace literals {
// 2.7_real: the extended number nearest to 2.7.
inline services::Real operator""_real(const char* text) {
  return realFromDecimal(text);
}
}  // namespace literals

}  // namespace attractor::testing
