#pragma once
// The two ways a real becomes a whole number.
#include <cstdint>
#include <optional>

#include "services/Reals.h"

namespace attractor::services {

// The largest integer not above x, still a real.
Real floorOf(Real x);

// x rounded to nearest, ties to even; nothing when x is not a number or the
// result does not fit a 16-bit signed integer.
std::optional<std::int16_t> roundedToInt16(Real x);

}  // namespace attractor::services
