#pragma once
// The two ways a real becomes a whole number.
#include <cmath>
#include <cstdint>
#include <optional>

#include "services/reals/Reals.h"

namespace attractor::services {

// The largest integer not above x, still a real.
Real floorOf(Real x);

namespace detail {
// x to the nearest integer, ties to even: the FPU's own store to an integer
// in its default rounding mode, without nearbyint's save and restore of the
// FPU environment or a cast's switch of rounding mode. What does not round
// into 64 bits (NaN, infinities, |x| >= 2^63) gives the FPU's integer
// indefinite, INT64_MIN, in software too.
inline std::int64_t nearestInteger(Real x) {
#if defined(ATTRACTOR_REALS_IN_SOFTWARE)
  return x.nearestInteger();
#elif defined(__x86_64__) || defined(__i386__)
  std::int64_t result = 0;
  asm("fistpll %0" : "=m"(result) : "t"(x) : "st");
  return result;
#else
  return std::llrint(x);
#endif
}
}  // namespace detail

// x rounded to nearest, ties to even; nothing when x is not a number or the
// result does not fit a 16-bit signed integer. Inline: it runs several
// times in every orbit step.
inline std::optional<std::int16_t> roundedToInt16(Real x) {
  // Beyond these nothing rounds into 16 bits; NaN fails both tests.
  static constexpr Real kBelow = fromInt64(-32769);
  static constexpr Real kAbove = fromInt64(32768);
  if (!(x > kBelow && x < kAbove)) {
    return std::nullopt;
  }
  const std::int64_t rounded = detail::nearestInteger(x);
  if (rounded < -32768 || rounded > 32767) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(rounded);
}

}  // namespace attractor::services
