#pragma once
// The clock readings of a kept session that found the logic behind,
// replayed on the virtual machine: the logic reads the clock through this
// machine, which counts its readings since the clock last moved and, at a
// reading the session names, moves the clock on by what it found.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/session/SessionFormat.h"
#include "machine/virtual/VirtualMachine.h"

namespace attractor::machine {

// Thrown at a reading when the replay has passed a late reading of the
// session without meeting it: the session was kept by a program that
// decides differently, and what follows would be another session.
struct SessionDiverged {
  std::size_t reading;  // its index among the readings
};

class LateReadings final : public Machine {
 public:
  using Reading = SessionLate;

  LateReadings(VirtualMachine& machine, std::vector<Reading> readings)
      : machine_(machine), readings_(std::move(readings)) {}

  DisplayMemory& display() override { return machine_.display(); }
  void setEventSink(MachineEvents* sink) override { machine_.setEventSink(sink); }
  [[nodiscard]] std::int64_t nowNanos() override;
  // The first reading before `nanos` that was not met, after the run.
  [[nodiscard]] std::optional<std::size_t> missedBefore(std::int64_t nanos) const {
    return next_ < readings_.size() && readings_[next_].atNanos < nanos ? std::optional(next_) : std::nullopt;
  }
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return machine_.timeOfDayAtStartSeconds(); }
  void sleepUntil(std::int64_t nanos) override { machine_.sleepUntil(nanos); }
  void setSpeaker(const SpeakerChange& change) override { machine_.setSpeaker(change); }
  // Off for a kept session (its logic polled), but passed on all the same.
  bool idleUntilInput() override { return machine_.idleUntilInput(); }
  void inputState(InputState state, std::string_view label) override { machine_.inputState(state, label); }

 private:
  VirtualMachine& machine_;
  std::vector<Reading> readings_;
  // A reading is an event of the session: it is counted, and may move the clock.
  std::size_t next_ = 0;
  std::int64_t countedAt_ = -1;
  int count_ = 0;
};

}  // namespace attractor::machine
