/*
 * Runs scripted actions off a time-ordered list as the clock advances. Waits and jumps share that
 * list and its cursor, nextAction_, which only moves forward; sleepUntil also runs the tone timer
 * and stops at an input, while jumpTo does neither. The clock stops at the limit, and a request
 * beyond it throws once the actions up to there have run, unless an input ends the wait first.
 */
#include "machine/virtual/VirtualMachine.h"

#include <algorithm>
#include <limits>

namespace attractor::machine {

VirtualMachine::VirtualMachine(double timeOfDayAtStartSeconds, std::int64_t limitNanos)
    : timeOfDay_(timeOfDayAtStartSeconds), limit_(limitNanos) {}

// The search starts at nextAction_, so an action set for a time already past still lands among
// those waiting.
void VirtualMachine::schedule(std::int64_t atNanos, ActionKind kind, Action action) {
  Scheduled entry{atNanos, kind, std::move(action)};
  // Keep the list ordered by time, stable for equal times.
  auto at = std::upper_bound(actions_.begin() + static_cast<std::ptrdiff_t>(nextAction_), actions_.end(), atNanos,
                             [](std::int64_t t, const Scheduled& s) { return t < s.atNanos; });
  actions_.insert(at, std::move(entry));
}

// Inputs are dropped and the clock stays put; an observation scheduled by another one runs too.
void VirtualMachine::runRemainingObservations() {
  while (nextAction_ < actions_.size()) {
    Scheduled next = takeNextAction();
    if (next.kind == ActionKind::observation) {
      next.action(*this);
    }
  }
}

VirtualMachine::Scheduled VirtualMachine::takeNextAction() {
  // Moved out before it runs: an action may schedule others, which can
  // reallocate the list under it.
  return std::move(actions_[nextAction_++]);
}

PressOutcome VirtualMachine::pressKey(std::uint8_t makeCode, Modifiers modifiers, bool keypad) {
  // Toggled before the event is built, so the press carries the new lock state.
  if (makeCode == code(MakeCode::NumLock)) {
    numLock_ = !numLock_;
  } else if (makeCode == code(MakeCode::CapsLock)) {
    capsLock_ = !capsLock_;
  }
  if (sink_ == nullptr) {
    return PressOutcome::ignored;
  }
  return sink_->keyPressed(pcKeyPressFor(usLayoutEvent(makeCode, keypad, modifiers, numLock_, capsLock_)));
}

PressOutcome VirtualMachine::deliverPress(const KeyPress& press) {
  return sink_ != nullptr ? sink_->keyPressed(press) : PressOutcome::ignored;
}

void VirtualMachine::requestClose() {
  if (sink_ != nullptr) {
    sink_->closeRequested();
  }
}

void VirtualMachine::sleepUntil(std::int64_t nanos) {
  const std::int64_t target = std::min(nanos, limit_);
  while (nextAction_ < actions_.size() && actions_[nextAction_].atNanos <= target) {
    Scheduled next = takeNextAction();
    // An overdue action must not turn the clock back.
    now_ = std::max(now_, next.atNanos);
    next.action(*this);
    if (next.kind == ActionKind::input) {
      runToneTimer();
      return;  // like a real wait, an input wakes the sleeper at once
    }
  }
  now_ = std::max(now_, target);
  runToneTimer();
  // With a limit of 100 and an input at 80, a wait until 150 returns at 80; the next one throws at
  // 100.
  if (nanos > limit_) {
    throw VirtualTimeLimitReached{};
  }
}

void VirtualMachine::jumpTo(std::int64_t nanos) {
  const std::int64_t target = std::min(nanos, limit_);
  while (nextAction_ < actions_.size() && actions_[nextAction_].atNanos <= target) {
    Scheduled next = takeNextAction();
    now_ = std::max(now_, next.atNanos);
    next.action(*this);
  }
  now_ = std::max(now_, target);
  if (nanos > limit_) {
    throw VirtualTimeLimitReached{};
  }
}

bool VirtualMachine::idleUntilInput() {
  if (!skipsIdleWaits_) {
    return false;
  }
  std::int64_t until = std::numeric_limits<std::int64_t>::max();  // past the limit: it ends the session
  for (std::size_t i = nextAction_; i < actions_.size(); ++i) {
    if (actions_[i].kind == ActionKind::input) {
      until = actions_[i].atNanos;
      break;
    }
  }
  // An input already overdue gives the present time, so sleepUntil runs it without moving the
  // clock.
  sleepUntil(std::max(until, now_));
  return true;
}

void VirtualMachine::runToneTimer() {
  if (sink_ != nullptr) {
    sink_->runToneTimer(now_);
  }
}

}  // namespace attractor::machine
