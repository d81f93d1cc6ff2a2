#pragma once
// How a window machine hands its host's events to the logic: the sink set
// and used under one lock, so that a sink is never used after it is
// removed, and the logic's sleep ended by every key or close handed over.
// Shared by the desktop machines, whose own files keep only their platform.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "machine/Machine.h"
#include "machine/keyboard/PcKeyboard.h"

namespace attractor::machine {

class HostEventGate {
 public:
  void setSink(MachineEvents* sink);
  // Any thread: the key as the BIOS would queue it; the sleep ends.
  void deliverKey(const HostKeyEvent& event);
  // Any thread: the window was closed (or a signal asked it); the sleep ends.
  void requestClose();
  // The tone timer, run by the sound device's thread.
  void runToneTimer(std::int64_t untilNanos);
  // Logic thread: sleeps for `left`, or until an event is handed over.
  void sleepFor(std::chrono::nanoseconds left);
  // Any thread: ends the current sleep.
  void wake();

 private:
  std::mutex sinkMutex_;  // held while an event is delivered
  MachineEvents* sink_ = nullptr;
  std::mutex sleepMutex_;
  std::condition_variable sleepWake_;
  std::uint64_t eventCount_ = 0;
};

}  // namespace attractor::machine
