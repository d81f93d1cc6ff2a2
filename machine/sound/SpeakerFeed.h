#pragma once
// The speaker's settings on their way to a sound device, for the window's
// speaker and the page's alike: held in a ring as the tone timer makes them,
// then, at each look the device's side takes at where the device is, placed
// at the device's samples by a SpeakerTimeline. The feed also decides when
// the speaker is silent (the timeline may take a fresh hold only then).
#include <cstdint>
#include <memory>
#include <mutex>

#include "machine/BoundedRing.h"
#include "machine/Machine.h"
#include "machine/sound/SpeakerTimeline.h"

namespace attractor::machine {

class SpeakerFeed {
 public:
  // A setting at the sample where it sounds.
  struct Placed {
    double sample;
    std::uint16_t divisor;
  };

  // Any thread, in time order.
  void push(const SpeakerChange& change);

  // The rest is the device's side, one thread.
  // A device that starts, or starts afresh (woken from a rest): a new
  // timeline (see SpeakerTimeline), whose first look takes a hold on the clock.
  void start(double sampleRate, std::int64_t latencyNanos, std::int64_t shortestBaselineNanos = 0);
  // The device stops taking blocks for a while: the settings wait for it.
  void stop() { timeline_.reset(); }
  [[nodiscard]] bool started() const { return timeline_ != nullptr; }
  // Without a device the settings are dropped as they come.
  void clear();
  [[nodiscard]] bool hasPending();

  // At each look, the machine time now and the samples the device has
  // taken so far; `untilNanos`: the settings made before it are placed at
  // this look (so the speaker is not quiet when one of them is due).
  void follow(std::int64_t nowNanos, std::int64_t position, std::int64_t untilNanos);
  // The oldest setting made before `untilNanos`, at its sample (never
  // before the device's place at the last look); false when there is none.
  bool next(std::int64_t untilNanos, Placed& placed);

  // Valid once started.
  [[nodiscard]] const SpeakerTimeline& timeline() const { return *timeline_; }

 private:
  static constexpr std::size_t kPendingChanges = 1024;
  // A stop has died away once its fade is over, with room for the synth's
  // lookahead.
  static constexpr double kStopHeardSeconds = 0.002;

  std::mutex pendingMutex_;
  // Only a stalled device fills it; then the oldest setting is the one to lose.
  BoundedRing<SpeakerChange, kPendingChanges, WhenFull::dropOldest> pending_;

  std::unique_ptr<SpeakerTimeline> timeline_;
  double sampleRate_ = 0;
  std::int64_t position_ = 0;
  // The last setting placed: whether it sounds, and at which sample.
  bool sounding_ = false;
  double lastSample_ = 0;
};

}  // namespace attractor::machine
