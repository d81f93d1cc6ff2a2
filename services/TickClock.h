#pragma once
// The PC clock: ticks of 65536/1193182 s counted since midnight.
#include <cstdint>

#include "machine/Machine.h"

namespace attractor::services {

class TickClock {
 public:
  explicit TickClock(const machine::Machine& machine);

  [[nodiscard]] std::int64_t ticksSinceMidnight() const;
  // Machine time at which the given tick count begins.
  [[nodiscard]] std::int64_t tickStartNanos(std::int64_t tick) const;

 private:
  const machine::Machine& machine_;
  std::int64_t startNanosOfDay_;
};

}  // namespace attractor::services
