#pragma once
// Where the logic called a service, for the "pgm-ctr" number of the
// fatal-error report. Every call has its own number: the source line and
// column of the call, and the part of it when a helper of the logic makes
// several service calls for one statement of its caller.
#include <cstdint>
#include <source_location>

namespace attractor::services {

class CallSite {
 public:
  // Implicit, so that a service's default argument
  // `CallSite site = std::source_location::current()` names its caller.
  constexpr CallSite(std::source_location where) noexcept  // NOLINT(google-explicit-constructor)
      : line_(where.line()), column_(where.column()) {}

  // The same statement's call number `part` (0..9).
  [[nodiscard]] constexpr CallSite part(int part) const noexcept {
    CallSite site = *this;
    site.part_ = part;
    return site;
  }

  // line x 10000 + column x 10 + part: never 0 for a call in the source.
  [[nodiscard]] constexpr std::int64_t number() const noexcept {
    return static_cast<std::int64_t>(line_) * 10000 + static_cast<std::int64_t>(column_ % 1000) * 10 + part_;
  }

 private:
  std::uint_least32_t line_;
  std::uint_least32_t column_;
  int part_ = 0;
};

}  // namespace attractor::services
