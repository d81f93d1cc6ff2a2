#pragma once
// A machine that wraps a real one (the session player, the recorder) and
// stands between it and the logic's event sink.
#include <atomic>

#include "machine/Machine.h"

namespace attractor::machine {

// Sets `next` as the sink that `self` passes the real machine's events to,
// with `self` hooked into `real` while there is one. The sink is in place
// before the real machine calls in, and the real machine stops calling in
// before the sink goes.
inline void interposeEvents(Machine& real, MachineEvents& self, std::atomic<MachineEvents*>& sink,
                            MachineEvents* next) {
  if (next != nullptr) {
    sink.store(next);
    real.setEventSink(&self);
  } else {
    real.setEventSink(nullptr);
    sink.store(nullptr);
  }
}

}  // namespace attractor::machine
