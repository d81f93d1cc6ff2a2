/*
 * Plays queued tones by catching up: queueing and draining first run the firings that have come
 * due, then act on the state the player has reached. Sleeps on the machine's clock happen with
 * mutex_ released, so another thread can run the timer meanwhile, and the state is looked at again
 * once the lock is back. Starting and stopping the player both wait for a tick boundary first.
 */
#include "services/tones/ToneGenerator.h"

#include <algorithm>
#include <new>

namespace attractor::services {

using State = TonePlayer::State;

ToneGenerator::ToneGenerator(machine::Machine& machine, const TickClock& clock, std::function<void()> afterWake)
    : machine_(machine), clock_(clock), afterWake_(std::move(afterWake)) {}

ToneGenerator::~ToneGenerator() = default;

TonePlayer::State ToneGenerator::state() const {
  const std::lock_guard lock(mutex_);
  return player_ ? player_->state() : State::stopped;
}

void ToneGenerator::emit(std::int64_t unit, std::uint16_t divisor) {
  machine_.setSpeaker(machine::SpeakerChange{clock_.unitStartNanos(unit), unit, divisor});
}

void ToneGenerator::runTimerUntil(std::int64_t nanos) {
  const std::lock_guard lock(mutex_);
  runTimerLocked(nanos);
}

void ToneGenerator::runTimerLocked(std::int64_t nanos) {
  if (!player_) {
    return;
  }
  TonePlayer& player = *player_;
  const std::int64_t lastDue = clock_.unitAt(nanos);
  while (player.state() != State::stopped && nextFiringUnit_ <= lastDue) {
    // With 5 units remaining, firing 100 next and 110 the last due, 4 firings are skipped and
    // firing 104 goes through fire(), which ends the tone. With 102 the last due, just 3 are
    // skipped and the loop ends.
    if (player.state() == State::playing && player.remainingUnits() > 1) {
      // Firings inside a tone change nothing but its count: take them at once.
      const std::int64_t skippable = std::min<std::int64_t>(player.remainingUnits() - 1, lastDue - nextFiringUnit_ + 1);
      player.skipFirings(static_cast<std::uint32_t>(skippable));
      nextFiringUnit_ += skippable;
      continue;
    }
    const std::int64_t unit = nextFiringUnit_++;
    if (const auto change = player.fire(unit % TickClock::kUnitsPerTick == 0)) {
      emit(unit, *change);
    }
  }
}

// With firing 100 next and 5 units remaining, the tone ends at firing 104. The caller holds the
// lock and has a player.
std::int64_t ToneGenerator::soundingToneEndNanos() const {
  // remaining drops once per firing; it reaches 0 at this firing.
  return clock_.unitStartNanos(nextFiringUnit_ + static_cast<std::int64_t>(player_->remainingUnits()) - 1);
}

void ToneGenerator::waitForSoundingToneEnd(std::unique_lock<std::mutex>& lock) {
  const std::int64_t wakeAt = soundingToneEndNanos();
  lock.unlock();  // the player runs on meanwhile
  machine_.sleepUntil(wakeAt);
  afterWake_();
  lock.lock();
  runTimerLocked(machine_.nowNanos());
}

// Called without the lock, since runTimerUntil takes mutex_ itself. The loop sleeps again after an
// early wake.
void ToneGenerator::waitForTickBoundary() {
  const std::int64_t tick = clock_.ticksSinceMidnight();
  while (clock_.ticksSinceMidnight() == tick) {
    machine_.sleepUntil(clock_.tickStartNanos(tick + 1));
    runTimerUntil(machine_.nowNanos());
    afterWake_();
  }
}

bool ToneGenerator::queueTone(QueuedTone tone) {
  std::unique_lock lock(mutex_);
  if (!player_) {
    player_.reset(new (std::nothrow) TonePlayer());
    if (!player_) {
      return false;
    }
  }
  runTimerLocked(machine_.nowNanos());
  if (player_->state() == State::stopped) {
    lock.unlock();
    waitForTickBoundary();
    lock.lock();
    runTimerLocked(machine_.nowNanos());
    // The timer starts with the tick just begun; its first firing is the
    // next unit.
    player_->startTimer();
    nextFiringUnit_ = clock_.unitsSinceMidnight() + 1;
  }
  // Tested again after each wait, because an early wake can leave the queue still full.
  while (player_->state() == State::playing && player_->queueFull()) {
    waitForSoundingToneEnd(lock);
  }
  player_->append(tone);
  return true;
}

void ToneGenerator::stopAll() {
  if (state() == State::stopped) {
    return;
  }
  waitForTickBoundary();
  const std::lock_guard lock(mutex_);
  runTimerLocked(machine_.nowNanos());
  const std::int64_t unit = clock_.unitsSinceMidnight();
  if (const auto change = player_->stop()) {
    emit(unit, *change);
  }
}

void ToneGenerator::drain() {
  std::unique_lock lock(mutex_);
  if (!player_) {
    return;
  }
  runTimerLocked(machine_.nowNanos());
  while (player_->state() == State::playing) {
    waitForSoundingToneEnd(lock);
  }
  // stopAll locks mutex_ itself, so holding it here would deadlock.
  lock.unlock();
  stopAll();
}

}  // namespace attractor::services
