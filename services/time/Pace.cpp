#include "services/time/Pace.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace attractor::services {

std::optional<std::int64_t> statementNanosForSpeed(std::string_view speed) {
  const auto factor = machine::speedFactor(speed);
  if (!factor) {
    return std::nullopt;
  }
  if (std::isinf(*factor)) {
    return kMaxSpeedStatementNanos;
  }
  const double nanos = static_cast<double>(kDefaultStatementNanos) / *factor;
  return std::max<std::int64_t>(1, std::llround(nanos));
}

void Pace::catchUp() {
  if (std::exchange(servedWait_, kNoServedWait) == machineTime_) {
    nextSync_ = nextLook();  // this wait was had in the sleep through turns
    return;
  }
  const std::int64_t now = machine_.nowNanos();
  if (machineTime_ > now) {
    machine_.sleepUntil(machineTime_);
  } else {
    machineTime_ = now;  // a slow stretch is not made up by rushing later
    ++restarts_;
    machine_.sleepUntil(now);
  }
  nextSync_ = nextLook();
}

void Pace::resync() {
  servedWait_ = kNoServedWait;
  const std::int64_t now = machine_.nowNanos();
  if (now > machineTime_) {
    machineTime_ = now;
    ++restarts_;
  }
  nextSync_ = nextLook();
}

void Pace::sleepThroughTurns(std::int64_t turnNanos, std::int64_t longestNanos) {
  // In statements from here: the turns end at multiples of `turn`, the
  // pace's waits fall at `first` and every `gap` after it.
  const std::int64_t slice = statementNanos_;
  const std::int64_t turn = turnNanos / slice;
  const std::int64_t first = std::max<std::int64_t>(1, (nextSync_ - machineTime_ + slice - 1) / slice);
  const std::int64_t gap = (lookGap() + slice - 1) / slice;
  const std::int64_t start = machineTime_;
  const auto waitAt = [&](std::int64_t wait) { return start + (first + wait * gap) * slice; };
  const std::int64_t gapNanos = gap * slice;
  const std::int64_t last = std::max<std::int64_t>(0, (longestNanos - first * slice + gapNanos - 1) / gapNanos);
  machine_.sleepUntil(waitAt(last));
  // The pace's first wait at or after the moment the sleep ended: the one
  // polling would have been in.
  const std::int64_t woke = machine_.nowNanos();
  const std::int64_t wait = woke <= waitAt(0) ? 0 : (woke - waitAt(0) + gapNanos - 1) / gapNanos;
  const std::int64_t waitStatement = first + wait * gap;
  // The turns before that wait's statement.
  machineTime_ = start + ((waitStatement - 1) / turn) * turn * slice;
  nextSync_ = start + waitStatement * slice;
  servedWait_ = nextSync_;
}

}  // namespace attractor::services
