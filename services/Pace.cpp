/*
 * Turns a speed setting into nanoseconds per statement, and holds the logic's time against the
 * machine's clock by sleeping when it is ahead.
 */
#include "services/Pace.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace attractor::services {

std::optional<std::int64_t> statementNanosForSpeed(std::string_view speed) {
  if (speed == "max") {
    return kMaxSpeedStatementNanos;
  }
  double factor = 0;
  const auto* end = speed.data() + speed.size();
  const auto [ptr, ec] = std::from_chars(speed.data(), end, factor);
  // Text left over after the number, as in "2x", is refused too.
  if (ec != std::errc{} || ptr != end || !std::isfinite(factor) || !(factor >= kSlowestSpeed)) {
    return std::nullopt;
  }
  const double nanos = static_cast<double>(kDefaultStatementNanos) / factor;
  // A huge factor would round to 0, so one nanosecond is the least.
  return std::max<std::int64_t>(1, std::llround(nanos));
}

void Pace::catchUp() {
  const std::int64_t now = machine_.nowNanos();
  if (machineTime_ > now) {
    machine_.sleepUntil(machineTime_);
  } else {
    machineTime_ = now;  // a slow stretch is not made up by rushing later
  }
  nextSync_ = machineTime_ + kLeadNanos;
}

// Never sleeps, and never moves machineTime_ back.
void Pace::resync() {
  machineTime_ = std::max(machineTime_, machine_.nowNanos());
  nextSync_ = machineTime_ + kLeadNanos;
}

}  // namespace attractor::services
