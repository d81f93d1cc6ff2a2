#pragma once
// The speed setting of the programs: ATTRACTOR_SPEED on the desktop,
// speed= in the page. A value that is not taken is named in one line (its
// bytes made safe for a terminal) and the normal pace is used.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "programs/TerminalText.h"
#include "services/time/Pace.h"

namespace attractor {

struct SpeedSetting {
  std::int64_t statementNanos = services::kDefaultStatementNanos;
  std::string refusal;  // empty when the value was taken
};

inline SpeedSetting speedSetting(std::string_view name, std::string_view value) {
  if (value.empty()) {
    return {};
  }
  if (const auto nanos = services::statementNanosForSpeed(value)) {
    return {*nanos, {}};
  }
  std::ostringstream refusal;
  refusal << name << " must be a factor of " << services::kSlowestSpeed << " or more, or max, not '"
          << terminalSafe(value) << "'; running at the normal pace";
  return {services::kDefaultStatementNanos, refusal.str()};
}

}  // namespace attractor
