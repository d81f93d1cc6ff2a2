#pragma once
// The PC clock: ticks of 65536/1193182 s counted since midnight.
#include <cstdint>

#include "machine/Machine.h"

namespace attractor::services {

class TickClock {
 public:
  explicit TickClock(machine::Machine& machine);

  [[nodiscard]] std::int64_t ticksSinceMidnight() const;
  // Machine time at which the given tick count begins.
  [[nodiscard]] std::int64_t tickStartNanos(std::int64_t tick) const;

  // The tone timer's unit, 1/32 tick, counted since midnight like the ticks.
  static constexpr std::int64_t kUnitsPerTick = 32;
  [[nodiscard]] std::int64_t unitsSinceMidnight() const { return unitAt(machine_.nowNanos()); }
  // The unit that machine time `nanos` falls in.
  [[nodiscard]] std::int64_t unitAt(std::int64_t nanos) const;
  [[nodiscard]] std::int64_t unitStartNanos(std::int64_t unit) const;

 private:
  machine::Machine& machine_;
  std::int64_t startNanosOfDay_;
};

}  // namespace attractor::services
