#pragma once
// The speed setting of the programs: ATTRACTOR_SPEED on the desktop,
// speed= in the page, --speed in the window's command line. A value that is
// not taken is named in one line (its bytes made safe for a terminal) and
// the normal pace is used; a command line refuses it instead.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "programs/TerminalText.h"
#include "services/time/Pace.h"

namespace attractor {

struct SpeedSetting {
  std::int64_t statementNanos = services::kDefaultStatementNanos;
  std::string problem;  // what is wrong with the value; empty when it was taken
  std::string refusal;  // the problem and what is done instead
};

inline SpeedSetting speedSetting(std::string_view name, std::string_view value) {
  if (value.empty()) {
    return {};
  }
  if (const auto nanos = services::statementNanosForSpeed(value)) {
    return {*nanos, {}, {}};
  }
  std::ostringstream problem;
  problem << name << " must be a factor of " << services::kSlowestSpeed << " or more, or max, not '"
          << terminalSafe(value) << "'";
  return {services::kDefaultStatementNanos, problem.str(), problem.str() + "; running at the normal pace"};
}

}  // namespace attractor
