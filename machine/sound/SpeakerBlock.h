#pragma once
// One block of a sound device's samples made ready to render: the tone
// timer run up to where the block is likely to end (for what is due in it,
// before the feed knows whether the block is quiet) and to where it does
// end, and the settings due in it handed to the synthesiser. Every machine
// with a sound device of blocks does this before it renders one.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "machine/sound/SpeakerFeed.h"
#include "machine/sound/SpeakerSynth.h"

namespace attractor::machine {

// What a sound device's side asks of the machine: its clock, and the tone
// timer run up to a moment.
struct SpeakerDeviceClock {
  std::function<std::int64_t()> nowNanos;
  std::function<void(std::int64_t)> runToneTimer;
};

void prepareSpeakerBlock(SpeakerFeed& feed, SpeakerSynth& synth, std::int64_t nowNanos, std::size_t count,
                         const std::function<void(std::int64_t)>& runToneTimer);

}  // namespace attractor::machine
