#include "machine/session/SessionPlayer.h"

#include <algorithm>

#include "machine/session/InterposedEvents.h"

namespace attractor::machine {

namespace {

// The real waits are cut into stretches this long, so a pause or a stop is
// seen soon even when no event wakes the wait.
constexpr std::int64_t kLongestRealWait = 10'000'000;
// Behind the session by more than this, the playback takes up the session
// from now rather than rushing; less is what the real waits overshoot.
constexpr std::int64_t kMostBehindNanos = 20'000'000;

}  // namespace

SessionPlayer::SessionPlayer(Machine& real, double timeOfDayAtStartSeconds, std::vector<TimedInput> inputs,
                             std::vector<SessionLate> lates, std::optional<std::int64_t> endNanos)
    : real_(real),
      timeOfDay_(timeOfDayAtStartSeconds),
      inputs_(std::move(inputs)),
      lates_(std::move(lates)),
      endNanos_(endNanos) {
  handedOver_.store(inputs_.empty());
}

void SessionPlayer::setEventSink(MachineEvents* sink) {
  interposeEvents(real_, *this, sink_, sink);
}

void SessionPlayer::handOver(std::int64_t upToNanos, bool justOne) {
  MachineEvents* sink = sink_.load();
  while (nextInput_ < inputs_.size() && inputs_[nextInput_].atNanos <= upToNanos) {
    const TimedInput& timed = inputs_[nextInput_++];
    shown_.store(std::max(shown_.load(), timed.atNanos));
    if (sink != nullptr) {
      for (const KeyPress& press : timed.input.presses) {
        static_cast<void>(sink->keyPressed(press));
      }
      if (timed.input.close) {
        sink->closeRequested();
      }
    }
    if (justOne) {
      break;  // as on the virtual machine, an input ends the wait
    }
  }
  handedOver_.store(nextInput_ == inputs_.size());
}

void SessionPlayer::closeIfStopped() {
  if (stopWanted_.load() && !closed_) {
    closed_ = true;
    if (MachineEvents* sink = sink_.load(); sink != nullptr) {
      sink->closeRequested();
    }
  }
}

void SessionPlayer::start() {
  if (!started_.exchange(true)) {
    // The window and the sound open in their own time before the logic
    // starts: the session's time 0 is the logic's start.
    offsetNanos_.store(real_.nowNanos());
  }
}

std::int64_t SessionPlayer::nowNanos() {
  start();
  closeIfStopped();
  if (shown_.load() != countedAt_) {
    countedAt_ = shown_.load();
    readings_ = 0;
  }
  ++readings_;
  if (nextLate_ < lates_.size() && lates_[nextLate_].atNanos < countedAt_ && !parted_.load()) {
    parted_.store(true);
    stopWanted_.store(true);
    closeIfStopped();
  }
  if (nextLate_ < lates_.size() && lates_[nextLate_].atNanos == countedAt_ && lates_[nextLate_].ordinal == readings_) {
    // The logic had fallen behind here: the clock moves on by what the
    // reading found, handing over what came meanwhile; the tone timer is
    // left to the logic, which may be reading the clock for it.
    const SessionLate& late = lates_[nextLate_++];
    const std::int64_t target = late.atNanos + late.lateNanos;
    handOver(target, false);
    shown_.store(target);
    countedAt_ = target;
    readings_ = 0;
  }
  return shown_.load();
}

void SessionPlayer::sleepUntil(std::int64_t nanos) {
  start();
  const std::int64_t shown = shown_.load();
  if (nanos <= shown || closed_) {
    real_.sleepUntil(real_.nowNanos());  // the real machine's turn (see waitFor)
    return;
  }
  const bool inputDue = nextInput_ < inputs_.size() && inputs_[nextInput_].atNanos <= nanos;
  const std::int64_t until = inputDue ? inputs_[nextInput_].atNanos : nanos;
  if (endNanos_ && until > *endNanos_) {
    // Past the last line of a session cut short: what follows was not kept.
    waitFor(*endNanos_);
    stopWanted_.store(true);
  } else {
    waitFor(until);
  }
  if (stopWanted_.load()) {
    closeIfStopped();
    return;
  }
  if (inputDue) {
    handOver(until, true);
  }
  shown_.store(until);
  if (MachineEvents* sink = sink_.load(); sink != nullptr) {
    sink->runToneTimer(until);  // as the virtual machine does after every wait
  }
}

void SessionPlayer::waitFor(std::int64_t sessionNanos) {
  for (;;) {
    if (stopWanted_.load()) {
      return;
    }
    const bool pause = pauseWanted_.load();
    if (pause != paused_) {
      notePause(pause);
    }
    const std::int64_t real = real_.nowNanos();
    if (paused_) {
      real_.sleepUntil(real + kLongestRealWait);
      continue;
    }
    const std::int64_t target = sessionNanos + offsetNanos_.load();
    if (real >= target) {
      if (real - target > kMostBehindNanos) {
        offsetNanos_.store(real - sessionNanos);
      }
      // A wait already over, which gives the real machine its turn: the
      // page yields to the browser in its waits, even at max.
      real_.sleepUntil(real);
      return;
    }
    real_.sleepUntil(std::min(target, real + kLongestRealWait));
  }
}

void SessionPlayer::notePause(bool paused) {
  paused_ = paused;
  const std::scoped_lock lock(speakerMutex_);
  const std::int64_t real = real_.nowNanos();
  if (paused) {
    pausedAt_ = real;
  } else {
    offsetNanos_.store(offsetNanos_.load() + (real - pausedAt_));
  }
  if (lastChange_.divisor != 0) {
    // Silent while paused, then the sounding tone again.
    lastStamp_ = std::max(lastStamp_, real);
    real_.setSpeaker({lastStamp_, lastChange_.unitOfDay, paused ? std::uint16_t{0} : lastChange_.divisor});
  }
}

void SessionPlayer::setSpeaker(const SpeakerChange& change) {
  const std::scoped_lock lock(speakerMutex_);
  lastChange_ = change;
  lastStamp_ = std::max(lastStamp_, change.atNanos + offsetNanos_.load());
  real_.setSpeaker({lastStamp_, change.unitOfDay, change.divisor});
}

void SessionPlayer::togglePause() {
  pauseWanted_.store(!pauseWanted_.load());
}

PressOutcome SessionPlayer::keyPressed(const KeyPress& press) {
  if (press.makeCode == code(MakeCode::Escape)) {
    stopWanted_.store(true);
  }
  return PressOutcome::ignored;  // the viewer's keys are not the session's
}

void SessionPlayer::closeRequested() {
  stopWanted_.store(true);
}

void SessionPlayer::runToneTimer(std::int64_t untilNanos) {
  if (MachineEvents* sink = sink_.load(); sink != nullptr) {
    sink->runToneTimer(std::min(untilNanos - offsetNanos_.load(), shown_.load()));
  }
}

bool SessionPlayer::speakerMayChange() {
  MachineEvents* sink = sink_.load();
  return sink == nullptr || sink->speakerMayChange();
}

}  // namespace attractor::machine
