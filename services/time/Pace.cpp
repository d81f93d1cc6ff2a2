#include "services/time/Pace.h"

#include <algorithm>
#include <cmath>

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
  const std::int64_t now = machine_.nowNanos();
  if (machineTime_ > now) {
    machine_.sleepUntil(machineTime_);
  } else {
    machineTime_ = now;  // a slow stretch is not made up by rushing later
    machine_.sleepUntil(now);
  }
  nextSync_ = nextLook();
}

void Pace::resync() {
  machineTime_ = std::max(machineTime_, machine_.nowNanos());
  nextSync_ = nextLook();
}

}  // namespace attractor::services
