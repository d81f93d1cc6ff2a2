/*
 * A 32-bit linear congruential generator, seeded with the bits of a float.
 */
#include "services/RandomGenerator.h"

#include <bit>

namespace attractor::services {

void RandomGenerator::seed(Real seed) {
  state_ = std::bit_cast<std::uint32_t>(static_cast<float>(seed));
}

// The shift leaves 31 bits, so the result stays below 1.
Real RandomGenerator::unit() {
  state_ = state_ * kMultiplier + 1U;
  return static_cast<Real>(state_ >> 1) / 2147483648.0L;
}

}  // namespace attractor::services
