#pragma once
// Powers of ten in the 80-bit extended format, each the extended value
// nearest to the exact power (ties to even), computed with whole-number
// arithmetic of the program's own, the same on every processor.
#include <cstdint>

namespace attractor::services {

// An extended number's fields: the sign and biased exponent, and the
// significand with its explicit integer bit.
struct ExtendedBits {
  std::uint16_t signAndExponent;
  std::uint64_t significand;
};

// 10^power for power 0..4932, rounded once to the nearest extended value.
ExtendedBits powerOfTenBits(int power);

}  // namespace attractor::services
