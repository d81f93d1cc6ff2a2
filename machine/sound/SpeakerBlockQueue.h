#pragma once
// The speaker's samples for a device that plays a queue of blocks in turn
// (a wave device): each block the device gives back is filled anew and
// queued behind the others. Platform-free, so that what a device of this
// kind is fed can be checked without one.
// - The queue starts with silence, and the first block rendered fills the
//   first block the device gives back: every block rendered is then taken
//   at the device's pace, and the timeline's first hold is on a device
//   already playing. (A queue filled at once from the synthesiser hands the
//   timeline several blocks at one moment, which it takes for a device
//   running fast, lengthening the first tones until it holds afresh; a hold
//   before the device plays takes its start for slowness.)
// - An end plays the sound on up to the moment it was asked for (rendering
//   trails the clock by the latency), then fades it out; the queue holds
//   a block of silence after the fade before the device is let go.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "machine/Machine.h"
#include "machine/sound/SpeakerBlock.h"
#include "machine/sound/SpeakerFeed.h"
#include "machine/sound/SpeakerSynth.h"

namespace attractor::machine {

class SpeakerBlockQueue {
 public:
  using Clock = SpeakerDeviceClock;
  // An end fades the wave out over this long.
  static constexpr double kFadeSeconds = 0.004;

  SpeakerBlockQueue(Clock clock, int sampleRate, bool speakerFilter, std::size_t blockSamples, std::size_t blocks);

  // Any thread, in time order.
  void push(const SpeakerChange& change) { feed_.push(change); }
  // Any thread: the program ends; the sound goes on to this moment.
  void end() { endNanos_.store(clock_.nowNanos()); }

  // The device's thread: the next block to queue, in the order the device
  // plays them (blockSamples of 16-bit samples).
  void fill(std::span<std::int16_t> out);
  // A block of silence after the fade has been filled: the device may be
  // let go once it has played what it holds.
  [[nodiscard]] bool over() const { return over_; }

  // How far behind the clock the samples are rendered.
  [[nodiscard]] std::int64_t latencyNanos() const { return latencyNanos_; }
  [[nodiscard]] const SpeakerTimeline& timeline() const { return feed_.timeline(); }
  // Samples rendered (the silence ahead of the first rendered block left out).
  [[nodiscard]] std::int64_t position() const { return synth_.position(); }

 private:
  static constexpr std::int64_t kNotEnding = INT64_MAX;

  Clock clock_;
  SpeakerSynth synth_;
  SpeakerFeed feed_;
  std::size_t blockSamples_;
  std::int64_t latencyNanos_;
  std::size_t leadingSilence_;  // blocks of silence still to queue first
  std::vector<float> rendered_;
  std::atomic<std::int64_t> endNanos_{kNotEnding};
  bool fading_ = false;
  bool over_ = false;
};

}  // namespace attractor::machine
