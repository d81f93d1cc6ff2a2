#pragma once
// Reals of the logic: the 80-bit extended format, 64-bit significand.
#include <cstdint>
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

}  // namespace attractor::services
