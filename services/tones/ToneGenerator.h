#pragma once
// The tone player run against the clock: the tone timer fires once per tone
// unit (1/32 tick) in step with the clock ticks, and every speaker change
// goes to the machine stamped with its firing. The timer has no thread of
// its own: whoever needs it up to date (the logic before it looks, the
// machine before it sounds) runs its firings up to the present, under one
// lock, so each step of the logic and each firing is seen whole.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "machine/Machine.h"
#include "services/time/TickClock.h"
#include "services/tones/TonePlayer.h"

namespace attractor::services {

class ToneGenerator {
 public:
  // afterWake runs on the logic's thread after every wait on the clock; it
  // may end the program (a close request).
  ToneGenerator(machine::Machine& machine, const TickClock& clock, std::function<void()> afterWake);
  ~ToneGenerator();
  ToneGenerator(const ToneGenerator&) = delete;
  ToneGenerator& operator=(const ToneGenerator&) = delete;

  // Any thread: runs the timer's firings up to the given machine time.
  void runTimerUntil(std::int64_t nanos);

  // The logic's side. False when the queue could not be set up.
  [[nodiscard]] bool queueTone(QueuedTone tone);
  // Duration 0: at the next tick boundary the speaker falls silent and
  // every queued tone is dropped (nothing to do when already stopped).
  void stopAll();
  // Waits until every queued tone has sounded, then stops the player.
  void drain();

  [[nodiscard]] TonePlayer::State state() const;

 private:
  void waitForTickBoundary();
  // With the lock held: lets it go until the sounding tone has ended (or an
  // early wake), then runs the timer up to the present.
  void waitForSoundingToneEnd(std::unique_lock<std::mutex>& lock);
  // Machine time of the firing at which the sounding tone ends.
  std::int64_t soundingToneEndNanos() const;
  void runTimerLocked(std::int64_t nanos);
  void emit(std::int64_t unit, std::uint16_t divisor);

  machine::Machine& machine_;
  const TickClock& clock_;
  std::function<void()> afterWake_;
  mutable std::mutex mutex_;
  std::unique_ptr<TonePlayer> player_;  // set up by the first tone
  std::int64_t nextFiringUnit_ = 0;     // while the timer runs
};

}  // namespace attractor::services
