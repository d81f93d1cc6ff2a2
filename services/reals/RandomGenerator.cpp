/*
 * Steps a 32-bit state modulo 2^32 and scales its upper bits.
 */
#include "services/reals/RandomGenerator.h"

#include <bit>

#include "services/reals/BitCast.h"

namespace attractor::services {

void RandomGenerator::seed(Real seed) {
  state_ = bitCast<std::uint32_t>(static_cast<float>(seed));
}

Real RandomGenerator::unit() {
  state_ = state_ * kMultiplier + 1U;
  // At most 2^31 - 1 is divided, so 1 is never reached.
  return fromInt64(state_ >> 1) / fromDouble(2147483648.0);  // 2^31
}

}  // namespace attractor::services
