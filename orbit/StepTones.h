#pragma once
// The pitch of an orbiter's tone in a sound-on step: 10 x (x + y + z) + 440
// Hz, in extended precision in that order, rounded ties to even.
#include <cstdint>
#include <optional>

#include "orbit/Orbiter.h"

namespace attractor::orbit {

// Every tone of a step lasts 0.2 clock ticks, a single-precision constant.
inline constexpr Real kStepToneTicks = services::fromSingle(0.2F);
inline constexpr std::int16_t kLowestToneHz = 37;

// The frequency to sound, or nothing when it falls outside what the tone
// generator takes (below 37 Hz, or beyond 16 bits): that tone is left out.
std::optional<std::int16_t> stepToneFrequency(const Orbiter& orbiter);

}  // namespace attractor::orbit
