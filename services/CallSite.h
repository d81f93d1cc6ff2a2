#pragma once
// Where the logic called a service, for the "pgm-ctr" number of the
// fatal-error report. Every call has its own number: the source line and
// column of the call, and the part of it when a helper of the logic makes
// several service calls for one statement of its caller.
#include <cstdint>
#if __has_include(<source_location>)
#include <source_location>
#endif

namespace attractor::services {

class CallSite {
 public:
  // As a service's default argument, `CallSite site = CallSite::here()`
  // names its caller: the place where the default argument is used. Where
  // the standard library has no std::source_location yet, the compiler's
  // built-ins (which it stands on) give the same.
#if __has_include(<source_location>)
  static constexpr CallSite here(std::source_location where = std::source_location::current()) noexcept {
    return CallSite(where.line(), where.column());
  }
#else
  static constexpr CallSite here(std::uint_least32_t line = __builtin_LINE(),
                                 std::uint_least32_t column = __builtin_COLUMN()) noexcept {
    return CallSite(line, column);
  }
#endif
  constexpr CallSite(std::uint_least32_t line, std::uint_least32_t column) noexcept : line_(line), column_(column) {}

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
