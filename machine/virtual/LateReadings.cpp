/*
 * Matches each clock reading by its time and its ordinal at that time against the next kept one,
 * in order.
 */
#include "machine/virtual/LateReadings.h"

namespace attractor::machine {

std::int64_t LateReadings::nowNanos() {
  if (machine_.nowNanos() != countedAt_) {
    countedAt_ = machine_.nowNanos();
    count_ = 0;
  }
  ++count_;
  if (next_ < readings_.size() && readings_[next_].atNanos < countedAt_) {
    throw SessionDiverged{next_};
  }
  if (next_ < readings_.size() && readings_[next_].atNanos == countedAt_ && readings_[next_].ordinal == count_) {
    const Reading& reading = readings_[next_++];
    machine_.jumpTo(reading.atNanos + reading.lateNanos);
    // Taken after the jump, so the next reading counts as 1.
    countedAt_ = machine_.nowNanos();
    count_ = 0;
  }
  return machine_.nowNanos();
}

}  // namespace attractor::machine
