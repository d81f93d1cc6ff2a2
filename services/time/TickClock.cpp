#include "services/time/TickClock.h"

#include <cmath>

#include "machine/sound/PcTimer.h"
#include "services/reals/Uint128.h"

namespace attractor::services {

namespace {
constexpr std::uint64_t kTimerHz = machine::kTimerInputHz;
constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;
constexpr std::uint64_t kNanosTimesCountsPerTick = 65536 * kNanosPerSecond;  // the clock tick is a full count
constexpr std::uint64_t kNanosTimesCountsPerUnit = 2048 * kNanosPerSecond;   // the tone timer fires 32 times a tick

// (n x factor + add) / divisor, truncated towards zero, for a quotient that
// fits 64 bits: the product in 64-bit halves (Uint128.h), since the page's
// WebAssembly would make library calls of 128-bit arithmetic.
std::int64_t scaled(std::int64_t n, std::uint64_t factor, std::uint64_t add, std::uint64_t divisor) {
  const auto magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  const Uint128 product = multiply(magnitude, factor);
  if (n >= 0) {
    return static_cast<std::int64_t>(divide(product + Uint128{0, add}, divisor).quotient);
  }
  const Uint128 addend{0, add};
  if (product < addend) {
    return 0;  // add - |n| x factor, below the divisor
  }
  return -static_cast<std::int64_t>(divide(product - addend, divisor).quotient);
}
}  // namespace

TickClock::TickClock(machine::Machine& machine)
    : machine_(machine), startNanosOfDay_(std::llround(machine.timeOfDayAtStartSeconds() * 1e9)) {}

std::int64_t TickClock::ticksSinceMidnight() const {
  return scaled(startNanosOfDay_ + machine_.nowNanos(), kTimerHz, 0, kNanosTimesCountsPerTick);
}

std::int64_t TickClock::tickStartNanos(std::int64_t tick) const {
  // The first nanosecond inside the tick.
  return scaled(tick, kNanosTimesCountsPerTick, kTimerHz - 1, kTimerHz) - startNanosOfDay_;
}

std::int64_t TickClock::unitAt(std::int64_t nanos) const {
  return scaled(startNanosOfDay_ + nanos, kTimerHz, 0, kNanosTimesCountsPerUnit);
}

std::int64_t TickClock::unitStartNanos(std::int64_t unit) const {
  return scaled(unit, kNanosTimesCountsPerUnit, kTimerHz - 1, kTimerHz) - startNanosOfDay_;
}

}  // namespace attractor::services
