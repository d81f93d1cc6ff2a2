#pragma once
// Where machine time falls in the sound device's stream of samples. The
// device's clock and the machine's run apart (a sound card a few per cent
// fast, say), so the timeline follows the device: its rate is measured from
// the blocks the device takes, and what is left of the offset is taken up
// by a small bounded change of that rate, never by a jump while the speaker
// sounds. In silence, where nobody can hear it, or after a real stall of
// the device, it takes a fresh hold on the clock at once (a hold in
// silence keeps the rate measured so far: the device's clock has not
// changed).
#include <array>
#include <cstdint>
#include <optional>

namespace attractor::machine {

class SpeakerTimeline {
 public:
  // latencyNanos: how far behind the machine's clock the samples sound;
  // shortestBaselineNanos: the device's rate is taken as its nominal one
  // until it has been measured over this long (a device whose place is
  // known only coarsely needs a long baseline for a rate any better).
  SpeakerTimeline(double sampleRate, std::int64_t latencyNanos, std::int64_t shortestBaselineNanos = 0);

  // At each block the device takes: the machine time now, the samples
  // handed to the device so far, whether the speaker is silent (nothing
  // sounding any more), the machine time of the earliest speaker change not
  // yet rendered, and the machine time up to which changes are placed at
  // this look (the speaker is quiet when silent with none due before it).
  // A change due in a silence whose time the device has already passed (a
  // page held up) takes a fresh hold at its own time: the tones after a
  // silence sound late rather than cut.
  void follow(std::int64_t nowNanos, std::int64_t position, bool silent, std::optional<std::int64_t> earliestPending,
              std::int64_t untilNanos);

  // The sample at which machine time `nanos` sounds, and the other way round.
  [[nodiscard]] double sampleAt(std::int64_t nanos) const;
  [[nodiscard]] std::int64_t nanosAt(double sample) const;

  // Machine nanoseconds a sample stands for now.
  [[nodiscard]] double nanosPerSample() const { return nanosPerSample_; }
  // Fresh holds taken on the clock so far (the first one included).
  [[nodiscard]] int holdsTaken() const { return holds_; }

 private:
  // Sample `position` sounds machine time `nanos` from now on; `dueNanos`
  // is the time it would sound in step with the clock, where the
  // measurement of the device's rate starts.
  void hold(std::int64_t nanos, std::int64_t dueNanos, std::int64_t position);
  // The same in silence: the rate's baseline stays.
  void holdInSilence(std::int64_t nanos, std::int64_t position);

  // The device's own rate is believed within this much of its nominal one.
  static constexpr double kRateRange = 0.1;
  // The offset left over is taken up within about this time, changing the
  // rate by at most kCorrection.
  static constexpr double kCorrectionNanos = 1e9;
  static constexpr double kCorrection = 0.005;
  // Beyond this the device stalled (or ran ahead): a fresh hold.
  static constexpr std::int64_t kStallNanos = 60'000'000;
  // The rate is measured over a baseline of up to this many checkpoints,
  // one a second.
  static constexpr std::size_t kCheckpoints = 20;
  static constexpr std::int64_t kCheckpointNanos = 1'000'000'000;

  struct Checkpoint {
    std::int64_t nanos;
    std::int64_t position;
  };

  double nominalNanosPerSample_;
  std::int64_t latencyNanos_;
  std::int64_t shortestBaselineNanos_;
  double nanosPerSample_;
  bool anchored_ = false;
  bool catchingUp_ = false;  // tones queued before the device started, still playing late
  double originSample_ = 0;
  double originNanos_ = 0;
  std::array<Checkpoint, kCheckpoints> checkpoints_{};
  std::size_t checkpointCount_ = 0;
  std::size_t oldestCheckpoint_ = 0;
  int holds_ = 0;
};

}  // namespace attractor::machine
