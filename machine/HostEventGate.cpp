/*
 * Passes host events to the sink and wakes the sleeping logic. Keys and close requests are
 * delivered under the sink lock and then counted under the sleep lock, and the two locks are never
 * held together here. The tone timer uses the sink lock alone and wakes nobody.
 */
#include "machine/HostEventGate.h"

namespace attractor::machine {

void HostEventGate::setSink(MachineEvents* sink) {
  const std::scoped_lock lock(sinkMutex_);
  sink_ = sink;
}

void HostEventGate::deliverKey(const HostKeyEvent& event) {
  {
    const std::scoped_lock lock(sinkMutex_);
    if (sink_ != nullptr) {
      static_cast<void>(sink_->keyPressed(pcKeyPressFor(event)));
    }
  }
  wake();
}

void HostEventGate::requestClose() {
  {
    const std::scoped_lock lock(sinkMutex_);
    if (sink_ != nullptr) {
      sink_->closeRequested();
    }
  }
  wake();
}

void HostEventGate::runToneTimer(std::int64_t untilNanos) {
  const std::scoped_lock lock(sinkMutex_);
  if (sink_ != nullptr) {
    sink_->runToneTimer(untilNanos);
  }
}

void HostEventGate::sleepFor(std::chrono::nanoseconds left) {
  if (left <= std::chrono::nanoseconds::zero()) {
    return;
  }
  std::unique_lock lock(sleepMutex_);
  // Comparing counts tells a real event from a spurious wake-up; an event counted before this read
  // does not shorten the sleep.
  const std::uint64_t seen = eventCount_;
  sleepWake_.wait_for(lock, left, [&] { return eventCount_ != seen; });
}

void HostEventGate::wake() {
  {
    const std::scoped_lock lock(sleepMutex_);
    ++eventCount_;
  }
  sleepWake_.notify_all();
}

}  // namespace attractor::machine
