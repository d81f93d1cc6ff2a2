/*
 * Steps a ring of queued tones through timer firings. append queues a tone, and fire counts the
 * current one down, then loads the next or goes idle. fire and stop return a divisor only when the
 * output must change; an empty result means leave it as it is.
 */
#include "services/TonePlayer.h"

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
    count_ = 0;
    read_ = 0;
    // One unit left makes the next firing count to zero and load this tone at once.
    remaining_ = 1;
  }
  queue_[(read_ + count_) % kQueueEntries] = tone;
  ++count_;
  state_ = State::playing;
}

std::optional<std::uint16_t> TonePlayer::stop() {
  const bool wasSounding = sounding_;
  count_ = 0;
  read_ = 0;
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
      if (count_ > 0) {
        const QueuedTone next = queue_[read_];
        read_ = (read_ + 1) % kQueueEntries;
        --count_;
        remaining_ = next.lengthUnits;
        sounding_ = true;
        change = next.divisor;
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
    // sounding_ is already false when idle, so stop() has no silence to report and its result can
    // be dropped.
    if (--idleCountdown_ <= 0) {
      stop();
    }
  }
  return change;
}

}  // namespace attractor::services
