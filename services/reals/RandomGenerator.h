#pragma once
// The one pseudo-random generator: a 32-bit linear congruential state.
#include <cstdint>

#include "services/reals/Reals.h"

namespace attractor::services {

class RandomGenerator {
 public:
  // The seed is rounded to single precision and its bit pattern becomes the state.
  void seed(Real seed);
  // Uniform in [0, 1) in steps of 2^-31.
  Real unit();
  [[nodiscard]] std::uint32_t state() const { return state_; }

 private:
  static constexpr std::uint32_t kMultiplier = 134775813;
  std::uint32_t state_ = 0xFFFFFFFFU;  // all bits set until the first seed
};

}  // namespace attractor::services
