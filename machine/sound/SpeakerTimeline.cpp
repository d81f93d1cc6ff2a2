#include "machine/sound/SpeakerTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace attractor::machine {

SpeakerTimeline::SpeakerTimeline(double sampleRate, std::int64_t latencyNanos, std::int64_t shortestBaselineNanos)
    : nominalNanosPerSample_(1e9 / sampleRate),
      latencyNanos_(latencyNanos),
      shortestBaselineNanos_(shortestBaselineNanos),
      nanosPerSample_(1e9 / sampleRate) {}

double SpeakerTimeline::sampleAt(std::int64_t nanos) const {
  return originSample_ + (static_cast<double>(nanos) - originNanos_) / nanosPerSample_;
}

std::int64_t SpeakerTimeline::nanosAt(double sample) const {
  return std::llround(originNanos_ + (sample - originSample_) * nanosPerSample_);
}

void SpeakerTimeline::hold(std::int64_t nanos, std::int64_t dueNanos, std::int64_t position) {
  originSample_ = static_cast<double>(position);
  originNanos_ = static_cast<double>(nanos);
  checkpoints_[0] = Checkpoint{dueNanos, position};
  checkpointCount_ = 1;
  oldestCheckpoint_ = 0;
  ++holds_;
}

void SpeakerTimeline::holdInSilence(std::int64_t nanos, std::int64_t position) {
  originSample_ = static_cast<double>(position);
  originNanos_ = static_cast<double>(nanos);
  ++holds_;
}

void SpeakerTimeline::follow(std::int64_t nowNanos, std::int64_t position, bool silent,
                             std::optional<std::int64_t> earliestPending, std::int64_t untilNanos) {
  const bool quiet = silent && (!earliestPending || *earliestPending >= untilNanos);
  const std::int64_t due = nowNanos - latencyNanos_;  // what should sound now
  if (!anchored_) {
    // Tones queued before the device took its first block play from its
    // start, late, rather than all at its first sample.
    const std::int64_t start = earliestPending ? std::min(*earliestPending, due) : due;
    catchingUp_ = start < due;
    hold(start, due, position);
    anchored_ = true;
    return;
  }
  const auto offset = static_cast<double>(nanosAt(static_cast<double>(position)) - due);
  const bool stalled = std::abs(offset) > static_cast<double>(kStallNanos) && !catchingUp_;
  if (stalled) {
    catchingUp_ = false;
    hold(due, due, position);
    return;
  }
  if (quiet && std::abs(offset) > 500'000) {
    catchingUp_ = false;
    holdInSilence(due, position);
    return;
  }
  if (silent && earliestPending && *earliestPending < untilNanos &&
      static_cast<double>(*earliestPending) < static_cast<double>(nanosAt(static_cast<double>(position)))) {
    catchingUp_ = true;
    holdInSilence(*earliestPending, position);
    return;
  }
  // The device's rate, over the longest baseline kept (from the last hold).
  const Checkpoint& oldest = checkpoints_[oldestCheckpoint_];
  double measured = nominalNanosPerSample_;
  if (position > oldest.position && due - oldest.nanos >= shortestBaselineNanos_) {
    measured = static_cast<double>(due - oldest.nanos) / static_cast<double>(position - oldest.position);
    measured =
        std::clamp(measured, nominalNanosPerSample_ * (1 - kRateRange), nominalNanosPerSample_ * (1 + kRateRange));
  }
  // Ahead of the device: a little slower, behind: a little faster.
  const double correction = std::clamp(-offset / kCorrectionNanos, -kCorrection, kCorrection);
  // The rate changes at this block's first sample, which keeps its time.
  originNanos_ = static_cast<double>(nanosAt(static_cast<double>(position)));
  originSample_ = static_cast<double>(position);
  nanosPerSample_ = measured * (1 + correction);
  // A checkpoint a second, the oldest dropped when the baseline is full.
  const Checkpoint& newest = checkpoints_[(oldestCheckpoint_ + checkpointCount_ - 1) % kCheckpoints];
  if (due - newest.nanos >= kCheckpointNanos) {
    if (checkpointCount_ == kCheckpoints) {
      oldestCheckpoint_ = (oldestCheckpoint_ + 1) % kCheckpoints;
      --checkpointCount_;
    }
    checkpoints_[(oldestCheckpoint_ + checkpointCount_) % kCheckpoints] = Checkpoint{due, position};
    ++checkpointCount_;
  }
}

}  // namespace attractor::machine
