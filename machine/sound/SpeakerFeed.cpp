/*
 * Carries settings from the thread that makes them to the device's thread. The lock covers the
 * ring alone; the timeline and the last placed setting belong to the device's side. A start must
 * come before follow and next, which use the timeline unchecked.
 */
#include "machine/sound/SpeakerFeed.h"

#include <algorithm>
#include <optional>

namespace attractor::machine {

void SpeakerFeed::push(const SpeakerChange& change) {
  const std::scoped_lock lock(pendingMutex_);
  pending_.push(change);
}

void SpeakerFeed::start(double sampleRate, std::int64_t latencyNanos, std::int64_t shortestBaselineNanos) {
  timeline_ = std::make_unique<SpeakerTimeline>(sampleRate, latencyNanos, shortestBaselineNanos);
  sampleRate_ = sampleRate;
  sounding_ = false;
  lastSample_ = 0;
}

void SpeakerFeed::clear() {
  const std::scoped_lock lock(pendingMutex_);
  pending_.clear();
}

bool SpeakerFeed::hasPending() {
  const std::scoped_lock lock(pendingMutex_);
  return !pending_.empty();
}

void SpeakerFeed::follow(std::int64_t nowNanos, std::int64_t position, std::int64_t untilNanos) {
  std::optional<std::int64_t> earliest;
  {
    const std::scoped_lock lock(pendingMutex_);
    if (const SpeakerChange* first = pending_.front()) {
      earliest = first->atNanos;
    }
  }
  // Silent: the last stop has died away.
  const bool silent = !sounding_ && static_cast<double>(position) >= lastSample_ + kStopHeardSeconds * sampleRate_;
  // At 48000 Hz a stop placed at sample 1000 counts as silent from position 1096 on.
  timeline_->follow(nowNanos, position, silent, earliest, untilNanos);
  position_ = position;
}

bool SpeakerFeed::next(std::int64_t untilNanos, Placed& placed) {
  SpeakerChange change{};
  {
    const std::scoped_lock lock(pendingMutex_);
    const SpeakerChange* first = pending_.front();
    if (first == nullptr || first->atNanos >= untilNanos) {
      return false;
    }
    change = *first;
    pending_.pop();
  }
  // A setting that comes too late is moved up: due at sample 900 with the device last seen at
  // 1000, it sounds at 1000.
  lastSample_ = std::max(timeline_->sampleAt(change.atNanos), static_cast<double>(position_));
  sounding_ = change.divisor != 0;
  placed = Placed{lastSample_, change.divisor};
  return true;
}

}  // namespace attractor::machine
