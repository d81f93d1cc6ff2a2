#pragma once
// The PC's programmable interval timer, which drives both the clock tick and
// the speaker.
#include <cstdint>

namespace attractor::machine {

// The timer's input clock: the speaker sounds kTimerInputHz/divisor Hz, and a
// clock tick is 65536 of its counts.
inline constexpr std::int32_t kTimerInputHz = 1193182;

}  // namespace attractor::machine
