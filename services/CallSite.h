#pragma once
// Where the logic called a service, for the "pgm-ctr" number of the
// fatal-error report. Every call has its own number: the source line of the
// call, the service called, and the part of it when a helper of the logic
// makes several service calls for one statement of its caller. Columns are
// left out on purpose: compilers count them differently, and the report must
// read the same on every build, the web page's included.
#include <cstdint>
#include <version>
// The header alone proves nothing: libstdc++ 12 ships it to compilers that
// lack the built-in it needs (clang 14), and then leaves the class out.
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace attractor::services {

// The services (and the logic's helpers) that take a call site.
enum class Callee : std::uint8_t {
  unnamed = 0,
  trapExitKey,
  armExitKey,
  locate,
  setColour,
  charOf,
  setScreenMode,
  plotPoint,
  pause,
  tone,
  roundToInt16,
  writeLine,
  brightColour,
  glyphAt,
  noteAt,
};

class CallSite {
 public:
  // As a service's default argument, `CallSite site = CallSite::here(Callee::x)`
  // names its caller: the line where the default argument is used. Where the
  // standard library has no std::source_location yet, the compiler's
  // built-in (which it stands on) gives the same.
#if defined(__cpp_lib_source_location)
  static constexpr CallSite here(Callee callee = Callee::unnamed,
                                 std::source_location where = std::source_location::current()) noexcept {
    return CallSite(where.line(), callee);
  }
#else
  static constexpr CallSite here(Callee callee = Callee::unnamed,
                                 std::uint_least32_t line = __builtin_LINE()) noexcept {
    return CallSite(line, callee);
  }
#endif
  constexpr CallSite(std::uint_least32_t line, Callee callee) noexcept : line_(line), callee_(callee) {}

  // The same statement's call number `part` (0..9).
  [[nodiscard]] constexpr CallSite part(int part) const noexcept {
    CallSite site = *this;
    site.part_ = part;
    return site;
  }

  // line x 10000 + callee x 10 + part: never 0 for a call in the source.
  [[nodiscard]] constexpr std::int64_t number() const noexcept {
    return static_cast<std::int64_t>(line_) * 10000 + static_cast<std::int64_t>(callee_) * 10 + part_;
  }

 private:
  std::uint_least32_t line_;
  Callee callee_;
  int part_ = 0;
};

}  // namespace attractor::services
