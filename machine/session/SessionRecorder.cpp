#include "machine/session/SessionRecorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "machine/session/InterposedEvents.h"

namespace attractor::machine {

SessionRecorder::SessionRecorder(Machine& real, std::string_view program, std::string_view speed)
    : real_(real), writer_(program, std::llround(real.timeOfDayAtStartSeconds() * 1e9), speed) {}

void SessionRecorder::setEventSink(MachineEvents* sink) {
  interposeEvents(real_, *this, sink_, sink);
}

bool SessionRecorder::inputWaiting() {
  const std::scoped_lock lock(waitingMutex_);
  return !waiting_.presses.empty() || waiting_.close;
}

void SessionRecorder::moveClockTo(std::int64_t nanos, bool endOfWait) {
  shown_.store(nanos);
  readings_ = 0;
  MachineEvents* sink = sink_.load();
  {
    SessionInput input;
    {
      const std::scoped_lock lock(waitingMutex_);
      std::swap(input, waiting_);
    }
    if (!input.presses.empty() || input.close) {
      {
        const std::scoped_lock lock(writerMutex_);
        writer_.input(nanos, input);
        journalNews_ = true;
      }
      journalWake_.notify_all();
      if (sink != nullptr) {
        for (const KeyPress& press : input.presses) {
          static_cast<void>(sink->keyPressed(press));
        }
        if (input.close) {
          sink->closeRequested();
        }
      }
    }
  }
  // As the virtual machine does after every wait. Not at a reading: the
  // logic may be reading the clock for the tone timer, under its lock.
  if (endOfWait && sink != nullptr) {
    sink->runToneTimer(nanos);
  }
}

std::int64_t SessionRecorder::nowNanos() {
  ++readings_;
  const std::int64_t shown = shown_.load();
  const std::int64_t real = real_.nowNanos();
  if (real - shown > kLagNanos) {
    {
      const std::scoped_lock lock(writerMutex_);
      writer_.late(shown, readings_, real - shown);
    }
    moveClockTo(real, false);
    return real;
  }
  return shown;
}

void SessionRecorder::sleepUntil(std::int64_t nanos) {
  const std::int64_t shown = shown_.load();
  if (nanos <= shown) {
    // The virtual machine's clock would not move either; the real machine
    // has its turn all the same (the page yields to the browser in its
    // waits, even in one already over, as at max).
    real_.sleepUntil(nanos);
    return;
  }
  for (;;) {
    if (inputWaiting()) {
      // It ends the wait when it is handed over, never at the clock's
      // present moment, where the simulator has already looked.
      moveClockTo(std::clamp(real_.nowNanos(), shown + 1, nanos), true);
      return;
    }
    if (real_.nowNanos() >= nanos) {
      moveClockTo(nanos, true);
      return;
    }
    // In short stretches where a press that comes just before the real
    // wait begins does not wake it.
    constexpr std::int64_t kLongestRealWait = 10'000'000;
    real_.sleepUntil(real_.eventsOnlyInWaits() ? nanos : std::min(nanos, real_.nowNanos() + kLongestRealWait));
  }
}

PressOutcome SessionRecorder::keyPressed(const KeyPress& press) {
  const std::scoped_lock lock(waitingMutex_);
  waiting_.presses.push_back(press);
  return PressOutcome::queued;  // for now: the logic decides when it is handed over
}

void SessionRecorder::closeRequested() {
  const std::scoped_lock lock(waitingMutex_);
  waiting_.close = true;
}

void SessionRecorder::runToneTimer(std::int64_t untilNanos) {
  if (MachineEvents* sink = sink_.load(); sink != nullptr) {
    sink->runToneTimer(std::min(untilNanos, shown_.load()));
  }
}

bool SessionRecorder::speakerMayChange() {
  MachineEvents* sink = sink_.load();
  return sink == nullptr || sink->speakerMayChange();
}

std::string SessionRecorder::journalSince() {
  const std::scoped_lock lock(writerMutex_);
  journalNews_ = false;
  return writer_.journalSince(shown_.load());
}

std::string SessionRecorder::journalEnd() {
  const std::scoped_lock lock(writerMutex_);
  journalNews_ = false;
  return writer_.journalEnd(shown_.load() + 1);  // as sessionText
}

void SessionRecorder::wakeJournal() {
  {
    const std::scoped_lock lock(writerMutex_);
    journalNews_ = true;
  }
  journalWake_.notify_all();
}

bool SessionRecorder::awaitInput(std::int64_t timeoutNanos) {
  std::unique_lock lock(writerMutex_);
  return journalWake_.wait_for(lock, std::chrono::nanoseconds(timeoutNanos), [this] { return journalNews_; });
}

std::string SessionRecorder::sessionText() {
  const std::scoped_lock lock(writerMutex_);
  // The logic, between two moves of its clock, has run on from shown_ to
  // the end of the wait it is in: what it shows is what the simulator shows
  // just after shown_.
  return writer_.finished(shown_.load() + 1);
}

}  // namespace attractor::machine
