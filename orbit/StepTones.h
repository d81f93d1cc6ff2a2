#pragma once
// The tones of a sound-on step: each orbiter's pitch is 10 x (x + y + z) +
// 440 Hz, formed in extended precision in that order (s = y + x, s = s + z,
// f = s x 10, f = f + 440), and rounded ties to even.
#include <cstdint>
#include <optional>

#include "services/reals/Reals.h"

namespace attractor::orbit {

using services::Real;

// Every tone of a step lasts 0.2 clock ticks, a single-precision constant.
inline constexpr Real kStepToneTicks = services::fromSingle(0.2F);
inline constexpr std::int16_t kToneScale = 10;
inline constexpr std::int16_t kToneBaseHz = 440;

// The frequency to sound for the pitch f, or nothing when it falls outside
// what the tone generator takes (below its lowest pitch, or beyond 16
// bits): that tone is left out.
std::optional<std::int16_t> stepToneFrequency(Real pitch);

}  // namespace attractor::orbit
