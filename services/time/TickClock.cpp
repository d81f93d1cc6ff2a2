#include "services/time/TickClock.h"

#include <cmath>

#include "machine/sound/PcTimer.h"

namespace attractor::services {

namespace {
__extension__ typedef __int128 Wide;
constexpr Wide kTimerHz = machine::kTimerInputHz;
constexpr Wide kTimerCountsPerTick = 65536;  // the clock tick is a full count
constexpr Wide kNanosPerSecond = 1'000'000'000;
constexpr Wide kTimerCountsPerUnit = 2048;  // the tone timer fires 32 times a tick
}  // namespace

TickClock::TickClock(machine::Machine& machine)
    : machine_(machine), startNanosOfDay_(std::llround(machine.timeOfDayAtStartSeconds() * 1e9)) {}

std::int64_t TickClock::ticksSinceMidnight() const {
  const Wide nanosOfDay = startNanosOfDay_ + machine_.nowNanos();
  return static_cast<std::int64_t>(nanosOfDay * kTimerHz / (kTimerCountsPerTick * kNanosPerSecond));
}

std::int64_t TickClock::tickStartNanos(std::int64_t tick) const {
  const Wide numerator = tick * kTimerCountsPerTick * kNanosPerSecond;
  const Wide nanosOfDay = (numerator + kTimerHz - 1) / kTimerHz;  // first nanosecond inside the tick
  return static_cast<std::int64_t>(nanosOfDay - startNanosOfDay_);
}

std::int64_t TickClock::unitAt(std::int64_t nanos) const {
  const Wide nanosOfDay = startNanosOfDay_ + nanos;
  return static_cast<std::int64_t>(nanosOfDay * kTimerHz / (kTimerCountsPerUnit * kNanosPerSecond));
}

std::int64_t TickClock::unitStartNanos(std::int64_t unit) const {
  const Wide numerator = unit * kTimerCountsPerUnit * kNanosPerSecond;
  const Wide nanosOfDay = (numerator + kTimerHz - 1) / kTimerHz;
  return static_cast<std::int64_t>(nanosOfDay - startNanosOfDay_);
}

}  // namespace attractor::services
