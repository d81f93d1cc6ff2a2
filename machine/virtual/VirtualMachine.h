#pragma once
// A headless, deterministic machine on virtual time, for tests and the
// simulator. Time moves only when the logic waits; scripted actions (key
// presses, screen dumps) run when virtual time reaches them. The tone timer
// runs up to the present after every wait, and the speaker keeps a log.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/Machine.h"

namespace attractor::machine {

// Thrown out of sleepUntil when virtual time would pass the session's limit.
struct VirtualTimeLimitReached {};

class VirtualMachine final : public Machine {
 public:
  enum class ActionKind { input, observation };
  using Action = std::function<void(VirtualMachine&)>;

  VirtualMachine(double timeOfDayAtStartSeconds, std::int64_t limitNanos);

  // Actions at the same time run in the order they were scheduled.
  void schedule(std::int64_t atNanos, ActionKind kind, Action action);
  // Observations still waiting when the program ended run on its last screen.
  void runRemainingObservations();

  // Presses a key now, as a US keyboard would; Num Lock starts on, as on a
  // PC after start-up, Caps Lock off, and their keys toggle them.
  PressOutcome pressKey(std::uint8_t makeCode, Modifiers modifiers, bool keypad = false);
  void requestClose();
  // Hands over a press as a kept session recorded it.
  PressOutcome deliverPress(const KeyPress& press);

  DisplayMemory& display() override { return display_; }
  void setEventSink(MachineEvents* sink) override { sink_ = sink; }
  [[nodiscard]] std::int64_t nowNanos() override { return now_; }
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return timeOfDay_; }
  void sleepUntil(std::int64_t nanos) override;
  void setSpeaker(const SpeakerChange& change) override { speakerLog_.push_back(change); }
  // When the logic only waits for a key and skipping is on, time moves to
  // the next scheduled input (observations on the way run at their times;
  // with none left, to the limit). Off, the logic polls on virtual time.
  bool idleUntilInput() override;
  void setSkipsIdleWaits(bool skips) { skipsIdleWaits_ = skips; }
  void inputState(InputState state, std::string_view label) override {
    inputLog_.push_back(InputStateEntry{now_, state, std::string(label)});
  }

  // A clock reading that finds the clock later than the last wait left it:
  // time moves on to `nanos`, running every action up to then. The tone
  // timer is left to the logic, which may be reading the clock for it.
  void jumpTo(std::int64_t nanos);

  // Every setting of the speaker so far, in time order.
  [[nodiscard]] const std::vector<SpeakerChange>& speakerLog() const { return speakerLog_; }

  struct InputStateEntry {
    std::int64_t atNanos;
    InputState state;
    std::string label;
  };
  // Every change of what the logic waits in, in order.
  [[nodiscard]] const std::vector<InputStateEntry>& inputLog() const { return inputLog_; }

 private:
  struct Scheduled {
    std::int64_t atNanos;
    ActionKind kind;
    Action action;
  };
  void runToneTimer();
  Scheduled takeNextAction();

  DisplayMemory display_;
  MachineEvents* sink_ = nullptr;
  bool numLock_ = true;
  bool capsLock_ = false;
  bool skipsIdleWaits_ = false;
  std::int64_t now_ = 0;
  double timeOfDay_;
  std::int64_t limit_;
  std::vector<Scheduled> actions_;
  std::size_t nextAction_ = 0;
  std::vector<SpeakerChange> speakerLog_;
  std::vector<InputStateEntry> inputLog_;
};

}  // namespace attractor::machine
