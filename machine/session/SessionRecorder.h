#pragma once
// Keeps a session while it is played: a machine between the logic and the
// real one that shows the logic the clock the simulator would show it and
// hands it the presses only where the simulator can hand them too, writing
// down what cannot be foreseen.
//
// The clock the logic reads moves to the end of each of its waits (as on
// the virtual machine), not to whenever the real clock came back. Presses
// and close requests wait for the logic's next wait, which they end at
// once, or for a reading that finds the logic behind. When the real clock
// is more than kLagNanos ahead of the logic's at a reading, the logic sees
// the real clock (as it would without recording, so a slow stretch is not
// rushed) and that reading is written down with its place: its order among
// the readings since the clock last moved. The tone timer is never run past
// the logic's clock, so the tones' decisions fall as they do in the
// simulator.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "machine/Machine.h"
#include "machine/session/SessionFormat.h"

namespace attractor::machine {

class SessionRecorder final : public Machine, private MachineEvents {
 public:
  // Lag of the logic behind the real clock that is made up rather than
  // written down; well inside the sound's 12 ms lead.
  static constexpr std::int64_t kLagNanos = 4'000'000;

  SessionRecorder(Machine& real, std::string_view program, std::string_view speed);

  DisplayMemory& display() override { return real_.display(); }
  void setEventSink(MachineEvents* sink) override;
  [[nodiscard]] std::int64_t nowNanos() const override;
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return real_.timeOfDayAtStartSeconds(); }
  void sleepUntil(std::int64_t nanos) override;
  void setSpeaker(const SpeakerChange& change) override { real_.setSpeaker(change); }
  // The logic polls for its keys here as the simulator's replay does (a
  // skip would move this clock on its own); what it waits in is shown.
  void inputState(InputState state, std::string_view label) override { real_.inputState(state, label); }

  // The session so far, closed by its end line.
  [[nodiscard]] std::string sessionText() const;

 private:
  PressOutcome keyPressed(const KeyPress& press) override;
  void closeRequested() override;
  void runToneTimer(std::int64_t untilNanos) override;

  bool inputWaiting() const;
  // Logic thread: the clock moves to `nanos` at the end of a wait or at a
  // reading that found the logic behind; what waited is handed over.
  void moveClockTo(std::int64_t nanos, bool endOfWait) const;

  Machine& real_;
  std::atomic<MachineEvents*> sink_{nullptr};
  mutable std::atomic<std::int64_t> shown_{0};  // the logic's clock; the sound thread reads it
  mutable int readings_ = 0;                    // since the clock last moved

  mutable std::mutex waitingMutex_;  // presses from the window's thread
  mutable SessionInput waiting_;

  mutable std::mutex writerMutex_;
  mutable SessionWriter writer_;
};

}  // namespace attractor::machine
