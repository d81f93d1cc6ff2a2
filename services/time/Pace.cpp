#include "services/time/Pace.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace attractor::services {

std::optional<std::int64_t> statementNanosForSpeed(std::string_view speed) {
  if (speed == "max") {
    return kMaxSpeedStatementNanos;
  }
  const auto factor = decimalSetting(speed);
  if (!factor || !(*factor >= kSlowestSpeed)) {
    return std::nullopt;
  }
  const double nanos = static_cast<double>(kDefaultStatementNanos) / *factor;
  return std::max<std::int64_t>(1, std::llround(nanos));
}

std::optional<double> decimalSetting(std::string_view text) {
  // strtod, for the standard libraries whose from_chars has no doubles,
  // held to what from_chars takes: plain decimals with an exponent, no
  // leading space or plus, no hexadecimal, infinity or NaN.
  const auto decimal = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.'; };
  if (text.empty() || !(decimal(text.front()) || text.front() == '-') ||
      text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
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
