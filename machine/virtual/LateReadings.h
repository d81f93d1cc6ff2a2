#pragma once
// The clock readings of a kept session that found the logic behind,
// replayed on the virtual machine: the logic reads the clock through this
// machine, which counts its readings since the clock last moved and, at a
// reading the session names, moves the clock on by what it found.
#include <cstdint>
#include <vector>

#include "machine/SessionFormat.h"
#include "machine/virtual/VirtualMachine.h"

namespace attractor::machine {

class LateReadings final : public Machine {
 public:
  using Reading = SessionLate;

  LateReadings(VirtualMachine& machine, std::vector<Reading> readings)
      : machine_(machine), readings_(std::move(readings)) {}

  DisplayMemory& display() override { return machine_.display(); }
  void setEventSink(MachineEvents* sink) override { machine_.setEventSink(sink); }
  [[nodiscard]] std::int64_t nowNanos() const override;
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return machine_.timeOfDayAtStartSeconds(); }
  void sleepUntil(std::int64_t nanos) override { machine_.sleepUntil(nanos); }
  void setSpeaker(const SpeakerChange& change) override { machine_.setSpeaker(change); }

 private:
  VirtualMachine& machine_;
  std::vector<Reading> readings_;
  // A reading is an event of the session, though the interface calls it const.
  mutable std::size_t next_ = 0;
  mutable std::int64_t countedAt_ = -1;
  mutable int count_ = 0;
};

}  // namespace attractor::machine
