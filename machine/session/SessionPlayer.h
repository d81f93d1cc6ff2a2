#pragma once
// Plays a kept session back on a real machine at its recorded pace: a
// machine between the logic and the real one that shows the logic the
// clock the simulator would show it (moving only at the end of a wait, or
// on at a reading the session names as late) and hands it the session's
// input at the moments it was handed over when the session was kept.
//
// The viewer's keys never reach the logic: Escape ends the playback (the
// program is closed, as closing the window does) and togglePause() holds
// the session's clock while the real one runs on; the speaker falls silent
// meanwhile. Speaker changes reach the real machine stamped in its own
// time: the session's moments from the real moment the logic started,
// later by the pauses, and by any stretch where the playback fell behind
// (which is not made up by rushing, as the pace does).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "machine/Machine.h"
#include "machine/session/SessionFormat.h"

namespace attractor::machine {

class SessionPlayer final : public Machine, private MachineEvents {
 public:
  // A session cut short is played up to `endNanos`, its last line, and
  // ended there as Escape ends it.
  SessionPlayer(Machine& real, double timeOfDayAtStartSeconds, std::vector<TimedInput> inputs,
                std::vector<SessionLate> lates, std::optional<std::int64_t> endNanos = std::nullopt);

  DisplayMemory& display() override { return real_.display(); }
  void setEventSink(MachineEvents* sink) override;
  [[nodiscard]] std::int64_t nowNanos() override;
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return timeOfDay_; }
  void sleepUntil(std::int64_t nanos) override;
  void setSpeaker(const SpeakerChange& change) override;
  // The logic polls for its keys here as the simulator's replay does (a
  // skip would move this clock on its own); what it waits in is shown.
  void inputState(InputState state, std::string_view label) override { real_.inputState(state, label); }

  // Any thread: the viewer's Pause.
  void togglePause();
  // Every input of the session has been handed over.
  [[nodiscard]] bool allHandedOver() const { return handedOver_.load(); }
  // The playback passed a late reading of the session without meeting it
  // (the session was kept by a program that decides differently) and was
  // ended there, as Escape ends it.
  [[nodiscard]] bool parted() const { return parted_.load(); }

 private:
  PressOutcome keyPressed(const KeyPress& press) override;
  void closeRequested() override;
  void runToneTimer(std::int64_t untilNanos) override;
  bool speakerMayChange() override;

  // Logic thread.
  void handOver(std::int64_t upToNanos, bool justOne);
  void closeIfStopped();
  void start();
  // Waits until the real clock, less the pauses, reaches the session's
  // moment, or the viewer stops; keeps the pauses' account.
  void waitFor(std::int64_t sessionNanos);
  void notePause(bool paused);

  Machine& real_;
  double timeOfDay_;
  std::vector<TimedInput> inputs_;
  std::vector<SessionLate> lates_;
  std::optional<std::int64_t> endNanos_;
  std::atomic<MachineEvents*> sink_{nullptr};

  // The logic's clock and the late readings' count; the logic's thread
  // changes them, the sound thread reads the clock.
  std::atomic<std::int64_t> shown_{0};
  std::size_t nextInput_ = 0;
  std::size_t nextLate_ = 0;
  std::int64_t countedAt_ = -1;
  int readings_ = 0;
  std::atomic<bool> handedOver_{false};

  std::atomic<bool> stopWanted_{false};
  std::atomic<bool> parted_{false};
  bool closed_ = false;
  std::atomic<bool> pauseWanted_{false};
  bool paused_ = false;  // logic thread
  std::int64_t pausedAt_ = 0;
  // The real clock less the session's: the real time the logic started
  // at, and since then the pauses and the stretches where the playback
  // fell behind.
  std::atomic<std::int64_t> offsetNanos_{0};
  std::atomic<bool> started_{false};

  std::mutex speakerMutex_;  // the logic's and the sound thread's changes, and the pause's
  SpeakerChange lastChange_{0, 0, 0};
  std::int64_t lastStamp_ = 0;
};

}  // namespace attractor::machine
