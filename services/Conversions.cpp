#include "services/Conversions.h"

#include <cmath>

namespace attractor::services {

Real floorOf(Real x) {
  return std::floor(x);
}

std::optional<std::int16_t> roundedToInt16(Real x) {
  if (std::isnan(x)) {
    return std::nullopt;
  }
  const Real rounded = std::nearbyint(x);  // the default mode: nearest, ties to even
  if (rounded < -32768.0L || rounded > 32767.0L) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(rounded);
}

}  // namespace attractor::services
