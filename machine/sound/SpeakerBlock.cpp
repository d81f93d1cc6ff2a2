/*
 * Fixes the block's end twice, because following the clock may shift the moment its last sample
 * stands for.
 */
#include "machine/sound/SpeakerBlock.h"

namespace attractor::machine {

void prepareSpeakerBlock(SpeakerFeed& feed, SpeakerSynth& synth, std::int64_t nowNanos, std::size_t count,
                         const std::function<void(std::int64_t)>& runToneTimer) {
  const std::int64_t position = synth.position();
  const auto end = static_cast<double>(position + static_cast<std::int64_t>(count));
  const std::int64_t likelyEnd = feed.timeline().nanosAt(end);
  runToneTimer(likelyEnd);
  feed.follow(nowNanos, position, likelyEnd);
  const std::int64_t blockEnd = feed.timeline().nanosAt(end);
  // The end may now lie later than first reckoned; tones due in between must be queued before the
  // loop empties the feed.
  runToneTimer(blockEnd);
  SpeakerFeed::Placed placed{};
  while (feed.next(blockEnd, placed)) {
    synth.change(placed.sample, placed.divisor);
  }
}

}  // namespace attractor::machine
