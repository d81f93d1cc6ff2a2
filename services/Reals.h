#pragma once
// Reals of the logic: the 80-bit extended format, 64-bit significand.
#include <cstdint>
#include <cstring>
#include <limits>

namespace attractor::services {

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

// The real with these fields of the extended format: the sign and biased
// exponent, and the significand with its explicit integer bit.
inline Real realFromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
  Real value = 0;
  std::memcpy(&value, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<char*>(&value) + sizeof significand, &signAndExponent,  // NOLINT
              sizeof signAndExponent);
  return value;
}

}  // namespace attractor::services
