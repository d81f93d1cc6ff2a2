#include "machine/session/SessionNumbers.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace attractor::machine {

std::optional<double> plainDecimal(std::string_view text) {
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

std::optional<double> numberIn(std::string_view text, double lowest, double highest) {
  const auto value = plainDecimal(text);
  if (!value || !(*value >= lowest && *value <= highest)) {
    return std::nullopt;
  }
  return value;
}

std::int64_t nanosOf(double seconds) {
  return std::llround(seconds * 1e9);
}

std::optional<std::int64_t> nanosIn(std::string_view text, double highestSeconds) {
  const auto seconds = numberIn(text, 0, highestSeconds);
  return seconds ? std::optional(nanosOf(*seconds)) : std::nullopt;
}

std::optional<double> speedFactor(std::string_view text) {
  if (text == "max") {
    return std::numeric_limits<double>::infinity();
  }
  const auto factor = plainDecimal(text);
  if (!factor || !(*factor >= kSlowestSpeed)) {
    return std::nullopt;
  }
  return factor;
}

}  // namespace attractor::machine
