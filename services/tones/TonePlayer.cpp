/*
 * Counts the current tone down by one unit a firing; at zero the next queued tone takes over, or
 * the player turns idle and, unless a tone is appended, stops after its idle ticks.
 */
#include "services/tones/TonePlayer.h"

namespace attractor::services {

void TonePlayer::startTimer() {
  if (state_ == State::stopped) {
    state_ = State::idle;
    sounding_ = false;
    idleCountdown_ = kIdleTicks;
  }
}

void TonePlayer::append(QueuedTone tone) {
  if (state_ != State::playing) {
    queue_.clear();
    // One unit left makes the next firing reach zero and take this tone off the queue.
    remaining_ = 1;
  }
  static_cast<void>(queue_.push(tone));
  state_ = State::playing;
}

std::optional<std::uint16_t> TonePlayer::stop() {
  const bool wasSounding = sounding_;
  queue_.clear();
  remaining_ = 0;
  sounding_ = false;
  state_ = State::stopped;
  if (wasSounding) {
    return kSilent;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> TonePlayer::fire(bool onTickBoundary) {
  std::optional<std::uint16_t> change;
  if (state_ == State::playing) {
    if (remaining_ > 0) {
      --remaining_;
    }
    if (remaining_ == 0) {
      if (const auto next = queue_.pop()) {
        remaining_ = next->lengthUnits;
        sounding_ = true;
        change = next->divisor;
      } else {
        if (sounding_) {
          change = kSilent;
        }
        sounding_ = false;
        state_ = State::idle;
        idleCountdown_ = kIdleTicks;
        // The tick of this same firing is counted below, as on the PC
        // where the clock's share of the interrupt runs after the tone's.
      }
    }
  }
  if (onTickBoundary && state_ == State::idle) {
    // A tone that ends on a tick boundary uses up one of the two idle ticks at once, so the player
    // stops at the next boundary.
    if (--idleCountdown_ <= 0) {
      // The result can be dropped: an idle player has sounding_ false, so there is no silence to
      // report.
      stop();
    }
  }
  return change;
}

}  // namespace attractor::services
