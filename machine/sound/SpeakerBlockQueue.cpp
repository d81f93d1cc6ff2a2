#include "machine/sound/SpeakerBlockQueue.h"

#include <algorithm>
#include <cmath>

#include "machine/sound/SpeakerBlock.h"

namespace attractor::machine {

namespace {
// Rendering stays the queued blocks and this much more behind the clock,
// so whatever the logic sets within a block is known before it is rendered.
constexpr std::int64_t kLatencyMarginNanos = 6'666'667;
// A wave device gives its blocks back on the ticks of its own period (10 ms
// under Wine), a few milliseconds off each block's true end: its rate is
// taken as the nominal one until measured over this long.
constexpr std::int64_t kShortestBaselineNanos = 1'000'000'000;
}  // namespace

SpeakerBlockQueue::SpeakerBlockQueue(Clock clock, int sampleRate, bool speakerFilter, std::size_t blockSamples,
                                     std::size_t blocks)
    : clock_(std::move(clock)),
      synth_(sampleRate, speakerFilter),
      blockSamples_(blockSamples),
      latencyNanos_(static_cast<std::int64_t>(blockSamples * blocks) * 1'000'000'000 / sampleRate +
                    kLatencyMarginNanos),
      leadingSilence_(blocks),
      rendered_(blockSamples) {
  feed_.start(sampleRate, latencyNanos_, kShortestBaselineNanos);
}

void SpeakerBlockQueue::fill(std::span<std::int16_t> out) {
  if (leadingSilence_ > 0) {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    --leadingSilence_;
    return;
  }
  prepareSpeakerBlock(feed_, synth_, clock_.nowNanos(), blockSamples_, clock_.runToneTimer);
  // The fade begins with the first block past the end, so that every tone
  // sounded before it is heard whole.
  if (const std::int64_t endAt = endNanos_.load();
      endAt != kNotEnding && !fading_ && feed_.timeline().nanosAt(static_cast<double>(synth_.position())) >= endAt) {
    synth_.fadeOut(kFadeSeconds * synth_.sampleRate());
    fading_ = true;
  }
  const bool fadedBefore = synth_.fadedOut();
  synth_.render(rendered_.data(), rendered_.size());
  for (std::size_t i = 0; i < out.size() && i < rendered_.size(); ++i) {
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(rendered_[i], -1.0F, 1.0F) * 32767.0F));
  }
  over_ = fadedBefore;
}

}  // namespace attractor::machine
