#pragma once
// The key interception: everything that the machine's own threads touch
// when a key is pressed or the window is closed. It sees every press before
// anything is queued: F1 goes to the exit-key trap, Ctrl+Break sets the
// Break request, every other key that has codes goes into the key queue.
// Pause holds the logic where it is, as the PC's keyboard handler did, until
// the next key, which the pause takes; the clock and the tone timer, which
// run on the machine's time, go on meanwhile.
// The logic reads and clears the same state; every member is an atomic or
// locked.
#include <atomic>

#include "machine/Machine.h"
#include "services/text/ExitKeyTrap.h"
#include "services/text/KeyQueue.h"
#include "services/tones/ToneGenerator.h"

namespace attractor::services {

class KeyInterception final : public machine::MachineEvents {
 public:
  explicit KeyInterception(ToneGenerator& tones) : tones_(tones) {}

  // The machine's side (any thread).
  machine::PressOutcome keyPressed(const machine::KeyPress& press) override;
  void closeRequested() override { closeRequested_.store(true); }
  void runToneTimer(std::int64_t untilNanos) override { tones_.runTimerUntil(untilNanos); }
  bool speakerMayChange() override { return tones_.state() == TonePlayer::State::playing; }

  // The logic's side.
  ExitKeyTrap& trap() { return trap_; }
  [[nodiscard]] const ExitKeyTrap& trap() const { return trap_; }
  KeyQueue& keys() { return keys_; }
  // Cheap enough for every statement boundary: a trap press or a close is waiting.
  [[nodiscard]] bool eventPending() const {
    return trap_.pending() || closeRequested_.load(std::memory_order_relaxed) || held_.load(std::memory_order_relaxed);
  }
  // Pause was pressed and no key has ended the pause yet.
  [[nodiscard]] bool held() const { return held_.load(); }
  [[nodiscard]] bool closePending() const { return closeRequested_.load(); }
  [[nodiscard]] bool breakRequested() const { return breakRequest_.load(); }
  void clearBreakRequest() { breakRequest_.store(false); }

 private:
  ToneGenerator& tones_;
  ExitKeyTrap trap_;
  KeyQueue keys_;
  std::atomic<bool> breakRequest_{false};
  std::atomic<bool> closeRequested_{false};
  std::atomic<bool> held_{false};
};

}  // namespace attractor::services
