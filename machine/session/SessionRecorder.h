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
#include <condition_variable>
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
  [[nodiscard]] std::int64_t nowNanos() override;
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return real_.timeOfDayAtStartSeconds(); }
  void sleepUntil(std::int64_t nanos) override;
  void setSpeaker(const SpeakerChange& change) override { real_.setSpeaker(change); }
  // The logic polls for its keys here as the simulator's replay does (a
  // skip would move this clock on its own); what it waits in is shown.
  void inputState(InputState state, std::string_view label) override { real_.inputState(state, label); }

  // Any thread: the session so far, closed by its end line.
  [[nodiscard]] std::string sessionText();
  // Any thread: the session's journal since the last call, up to the
  // logic's clock (SessionWriter::journalSince).
  [[nodiscard]] std::string journalSince();
  // Any thread, once the logic has ended: the journal's last text, which
  // makes it the whole session (SessionWriter::journalEnd).
  [[nodiscard]] std::string journalEnd();
  // Any thread: waits until input has been handed over since the last
  // journalSince, or wakeJournal is called, or for `timeoutNanos` of the
  // real clock; whether one of the first two came.
  bool awaitInput(std::int64_t timeoutNanos);
  void wakeJournal();

 private:
  PressOutcome keyPressed(const KeyPress& press) override;
  void closeRequested() override;
  void runToneTimer(std::int64_t untilNanos) override;
  bool speakerMayChange() override;

  bool inputWaiting();
  // Logic thread: the clock moves to `nanos` at the end of a wait or at a
  // reading that found the logic behind; what waited is handed over.
  void moveClockTo(std::int64_t nanos, bool endOfWait);

  Machine& real_;
  std::atomic<MachineEvents*> sink_{nullptr};
  std::atomic<std::int64_t> shown_{0};  // the logic's clock; the sound thread reads it
  int readings_ = 0;                    // since the clock last moved

  std::mutex waitingMutex_;  // presses from the window's thread
  SessionInput waiting_;

  std::mutex writerMutex_;  // the logic's lines, the journal's and the keeper's reads
  SessionWriter writer_;
  bool journalNews_ = false;  // input written since the last journalSince
  std::condition_variable journalWake_;
};

}  // namespace attractor::machine
