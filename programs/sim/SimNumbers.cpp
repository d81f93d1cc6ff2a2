/*
 * Parses decimal text within bounds and turns seconds into whole nanoseconds, the range checked
 * before the conversion.
 */
#include "programs/sim/SimNumbers.h"

#include <cmath>

#include "services/time/Pace.h"

namespace attractor::sim {

std::optional<double> numberIn(std::string_view text, double lowest, double highest) {
  const auto value = services::decimalSetting(text);
  // Both bounds pass; the negated test would refuse a NaN too.
  if (!value || !(*value >= lowest && *value <= highest)) {
    return std::nullopt;
  }
  return value;
}

std::int64_t nanosOf(double seconds) {
  // Rounded, not cut: 1.6 nanoseconds become 2.
  return std::llround(seconds * 1e9);
}

std::optional<std::int64_t> nanosIn(std::string_view text, double highestSeconds) {
  const auto seconds = numberIn(text, 0, highestSeconds);
  return seconds ? std::optional(nanosOf(*seconds)) : std::nullopt;
}

}  // namespace attractor::sim
