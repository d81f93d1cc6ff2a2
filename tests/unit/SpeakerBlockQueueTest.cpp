// What a wave device that plays a queue of blocks is fed, on stand-in
// devices: the tones at their lengths and places from the first one on,
// whenever the device starts playing and however coarsely it gives its
// blocks back; an end that lets the sound play on to it and then fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "machine/sound/SpeakerBlockQueue.h"

namespace attractor::machine {
namespace {

constexpr int kRate = 48000;
constexpr std::size_t kBlock = 1024;
constexpr std::size_t kBlocks = 4;
constexpr std::int64_t kBlockNanos = static_cast<std::int64_t>(kBlock) * 1'000'000'000 / kRate;

struct Tone {
  std::int64_t startNanos;
  std::int64_t endNanos;
};

// Tones of 110 ms with 30 ms between them, from 0.15 s on, as the speaker's
// changes the tone timer makes.
std::vector<Tone> tonesFrom(std::int64_t firstNanos, int count) {
  std::vector<Tone> tones;
  for (int i = 0; i < count; ++i) {
    const std::int64_t start = firstNanos + i * 140'000'000;
    tones.push_back({start, start + 110'000'000});
  }
  return tones;
}

// A device that plays the blocks queued at its nominal rate from
// `playsFromNanos` on and gives each back at the first tick of its period
// (`tickNanos`, 0 for none) at or after the block's end. The machine's
// clock stands where the device's last report is; the logic runs the tone
// timer up to it, the queue's side ahead of it.
struct WaveDevice {
  std::int64_t playsFromNanos = 0;
  std::int64_t tickNanos = 0;

  struct Played {
    std::vector<float> samples;  // in the order the device played them
    std::int64_t firstSampleNanos = 0;
    std::size_t blocksAfterEnd = 0;
  };

  // Plays until `untilNanos`, or, with endAtNanos set, asks for the end then
  // and plays until the queue is over.
  Played play(const std::vector<Tone>& tones, std::int64_t untilNanos, std::int64_t endAtNanos = -1) const {
    std::vector<SpeakerChange> changes;
    for (const Tone& tone : tones) {
      changes.push_back({tone.startNanos, 0, 1193});
      changes.push_back({tone.endNanos, 0, 0});
    }
    std::int64_t now = 0;
    std::size_t made = 0;
    SpeakerBlockQueue* queued = nullptr;
    const auto runTimer = [&](std::int64_t until) {
      for (; made < changes.size() && changes[made].atNanos < until; ++made) {
        queued->push(changes[made]);
      }
    };
    SpeakerBlockQueue queue({[&] { return now; }, runTimer}, kRate, false, kBlock, kBlocks);
    queued = &queue;
    Played played;
    played.firstSampleNanos = playsFromNanos;
    std::vector<std::int16_t> block(kBlock);
    const auto fillOne = [&] {
      queue.fill(block);
      for (const std::int16_t sample : block) {
        played.samples.push_back(static_cast<float>(sample) / 32767.0F);
      }
    };
    for (std::size_t i = 0; i < kBlocks; ++i) {
      fillOne();
    }
    bool ended = false;
    for (std::size_t done = 1; !queue.over() && played.blocksAfterEnd < 100; ++done) {
      const std::int64_t blockEnd = playsFromNanos + static_cast<std::int64_t>(done) * kBlockNanos;
      now = tickNanos == 0 ? blockEnd : (blockEnd + tickNanos - 1) / tickNanos * tickNanos;
      if (endAtNanos < 0 && now > untilNanos) {
        break;
      }
      if (endAtNanos >= 0 && !ended && now >= endAtNanos) {
        const std::int64_t report = now;
        now = endAtNanos;
        queue.end();
        now = report;
        ended = true;
      }
      runTimer(now);  // the logic's own sleeps run it up to the present
      fillOne();
      played.blocksAfterEnd += ended ? 1 : 0;
    }
    return played;
  }
};

// The sounding stretches of a recording, in seconds from its first sample:
// above a third of the wave's height, with its passes through zero bridged.
struct Heard {
  double start;
  double end;
};
std::vector<Heard> stretchesIn(const std::vector<float>& samples) {
  constexpr float kLevel = SpeakerSynth::kAmplitude / 3;
  constexpr std::size_t kBridge = kRate / 1000;
  std::vector<Heard> heard;
  std::size_t from = 0;
  std::size_t last = 0;
  bool open = false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < kLevel) {
      continue;
    }
    if (open && i - last > kBridge) {
      heard.push_back({static_cast<double>(from) / kRate, static_cast<double>(last + 1) / kRate});
      open = false;
    }
    if (!open) {
      from = i;
      open = true;
    }
    last = i;
  }
  if (open) {
    heard.push_back({static_cast<double>(from) / kRate, static_cast<double>(last + 1) / kRate});
  }
  return heard;
}

TEST(SpeakerBlockQueue, TonesKeepTheirLengthsAndPlacesFromTheFirstOn) {
  // A device that plays at once and gives blocks back at their ends; one
  // that starts 40 ms late; one that reports on the 10 ms ticks of its own
  // period (Wine's), starting late too, where a silence's fresh hold may
  // move the next tone by up to a tick. A queue filled from the
  // synthesiser at once made the first tones 10% long; a hold before the
  // device played took its late start for slowness and shortened them.
  struct Case {
    const char* device;
    WaveDevice wave;
    double onsetWithin;
  };
  const auto tones = tonesFrom(150'000'000, 8);
  for (const Case& c : {Case{"prompt", {0, 0}, 0.001}, Case{"late", {40'000'000, 0}, 0.001},
                        Case{"ticks", {31'000'000, 10'000'000}, 0.011}}) {
    const auto played = c.wave.play(tones, 1'500'000'000);
    const auto heard = stretchesIn(played.samples);
    ASSERT_EQ(heard.size(), tones.size()) << c.device;
    for (std::size_t i = 0; i < tones.size(); ++i) {
      const double length = heard[i].end - heard[i].start;
      const double wanted = static_cast<double>(tones[i].endNanos - tones[i].startNanos) / 1e9;
      EXPECT_NEAR(length, wanted, 0.001) << c.device << ": tone " << i;
      const double onset = heard[i].start - heard[0].start;
      const double wantedOnset = static_cast<double>(tones[i].startNanos - tones[0].startNanos) / 1e9;
      EXPECT_NEAR(onset, wantedOnset, c.onsetWithin) << c.device << ": tone " << i;
    }
  }
}

TEST(SpeakerBlockQueue, AnEndPlaysTheSoundOnToItsMomentThenFades) {
  // Asked for while a tone sounds: the tone goes on to the end's moment
  // (rendering trails the clock) and fades from the next block on, with no
  // click; asked for as the last tone ends: that tone is heard whole. Then
  // silence, and the queue is over within the latency and a few blocks.
  struct Case {
    const char* when;
    std::vector<Tone> tones;
    std::int64_t endNanos;
  };
  for (const Case& c :
       {Case{"mid-tone", {{200'000'000, 2'000'000'000}}, 700'000'000},
        Case{"as the last tone ends", tonesFrom(150'000'000, 4), 150'000'000 + 3 * 140'000'000 + 110'000'000}}) {
    const auto played = WaveDevice{25'000'000, 10'000'000}.play(c.tones, 0, c.endNanos);
    const auto heard = stretchesIn(played.samples);
    ASSERT_EQ(heard.size(), c.tones.size()) << c.when;
    const double last = static_cast<double>(std::min(c.endNanos, c.tones.back().endNanos)) / 1e9;
    const double lastHeard =
        heard.back().end - heard.front().start + static_cast<double>(c.tones.front().startNanos) / 1e9;
    EXPECT_GE(lastHeard, last - 0.001) << c.when << ": cut short";
    EXPECT_LE(lastHeard, last + static_cast<double>(kBlockNanos) / 1e9 + SpeakerBlockQueue::kFadeSeconds) << c.when;
    // The wave's last quarter millisecond above the level is part of a fade
    // (or of a tone's own stop).
    const auto end = static_cast<std::size_t>(heard.back().end * kRate);
    const float loudest = *std::max_element(played.samples.begin() + static_cast<std::ptrdiff_t>(end - kRate / 4000),
                                            played.samples.begin() + static_cast<std::ptrdiff_t>(end),
                                            [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_LT(std::abs(loudest), SpeakerSynth::kAmplitude * 0.8F) << c.when << ": a click";
    EXPECT_TRUE(std::all_of(played.samples.begin() + static_cast<std::ptrdiff_t>(end) + kRate / 100,
                            played.samples.end(), [](float s) { return std::abs(s) < 1e-3F; }))
        << c.when;
    EXPECT_LE(played.blocksAfterEnd, kBlocks + 4) << c.when;
  }
}

}  // namespace
}  // namespace attractor::machine
