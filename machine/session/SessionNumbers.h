#pragma once
// The numbers of kept sessions and scripts, and of the settings that share
// their form: plain decimals ("2", "0.25", ".5" or "1e-2": no sign but "-",
// no blanks, no hexadecimal, infinity or NaN), with their range checked on
// the decimal before it becomes anything else.
#include <cstdint>
#include <optional>
#include <string_view>

namespace attractor::machine {

// The longest session, and the most a script's waits may add up to: far
// inside the nanosecond clock's range, and short enough for a recording's
// frame count.
inline constexpr double kLongestSessionSeconds = 1'000'000;
inline constexpr std::int64_t kLongestSessionNanos = 1'000'000'000'000'000;
// A time of day lies below this many seconds.
inline constexpr double kDayAndNightSeconds = 86'400;
inline constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// The slowest speed taken: a hundredth of the period PC's. Slower factors
// would only look like a hang.
inline constexpr double kSlowestSpeed = 0.01;

// The plain decimal the whole text writes, finite; nothing otherwise.
std::optional<double> plainDecimal(std::string_view text);

// The number the whole text writes, if it lies from lowest to highest.
std::optional<double> numberIn(std::string_view text, double lowest, double highest);

// Whole nanoseconds of a number of seconds from 0 to kLongestSessionSeconds.
std::int64_t nanosOf(double seconds);

// Whole nanoseconds of the seconds the whole text writes, from 0 to
// `highestSeconds` (at most kLongestSessionSeconds). Up to nine decimals
// come back exactly, as a kept session's moments must: in that range the
// double's error stays well under half a nanosecond.
std::optional<std::int64_t> nanosIn(std::string_view text, double highestSeconds);

// A speed's factor ("2" twice as fast, "0.5" half), at least kSlowestSpeed;
// infinite for "max" (unpaced); nothing for text that is neither.
std::optional<double> speedFactor(std::string_view text);

}  // namespace attractor::machine
