// The rendered speaker: pitch, tone lengths, silence and the recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "machine/sound/SpeakerRecording.h"
#include "machine/sound/SpeakerSynth.h"

namespace attractor::machine {
namespace {

constexpr double kRate = 48000;
constexpr double kUnitSeconds = 2048.0 / kTimerInputHz;

// Renders changes given as (second, divisor) for the whole length.
std::vector<float> render(const std::vector<std::pair<double, std::uint16_t>>& changes, double seconds, bool filtered) {
  SpeakerSynth synth(kRate, filtered);
  for (const auto& [at, divisor] : changes) {
    synth.change(at * kRate, divisor);
  }
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
  synth.render(out.data(), out.size());
  return out;
}

// Frequency from the rising zero crossings between two times, interpolated
// between samples.
double measuredHz(const std::vector<float>& wave, double fromSecond, double toSecond) {
  std::vector<double> crossings;
  const auto first = static_cast<std::size_t>(fromSecond * kRate);
  const auto last = static_cast<std::size_t>(toSecond * kRate);
  for (std::size_t i = first; i + 1 < last; ++i) {
    if (wave[i] < 0 && wave[i + 1] >= 0) {
      crossings.push_back(static_cast<double>(i) + wave[i] / (wave[i] - wave[i + 1]));
    }
  }
  if (crossings.size() < 2) {
    return 0;
  }
  return static_cast<double>(crossings.size() - 1) * kRate / (crossings.back() - crossings.front());
}

TEST(SpeakerSynth, PitchOfALongToneIsTheTimersFrequency) {
  const double expected = static_cast<double>(kTimerInputHz) / 2711;  // 440.125... Hz
  for (const bool filtered : {false, true}) {
    const auto wave = render({{0.1, 2711}, {6.1, 0}}, 6.5, filtered);
    EXPECT_NEAR(measuredHz(wave, 0.5, 5.9), expected, 0.05) << (filtered ? "filtered" : "raw");
  }
}

TEST(SpeakerSynth, ShortTonesLastTheirUnitsToTheSample) {
  // Tones of 1, 6 and 64 units at a fractional start, then silence; at
  // 37 Hz no edge of the wave falls near the start or the stop.
  for (const int units : {1, 6, 64}) {
    const double start = 0.0123456;
    const double length = units * kUnitSeconds;
    const auto wave = render({{start, 32248}, {start + length, 0}}, start + length + 0.05, false);
    // Where the envelope crosses half the amplitude: the ramps are centred
    // on the start and the stop.
    const float half = SpeakerSynth::kAmplitude / 2;
    std::size_t firstLoud = wave.size();
    std::size_t lastLoud = 0;
    for (std::size_t i = 0; i < wave.size(); ++i) {
      if (std::fabs(wave[i]) >= half) {
        firstLoud = std::min(firstLoud, i);
        lastLoud = i;
      }
    }
    const double delay = SpeakerSynth::kLookaheadSamples;
    EXPECT_NEAR(static_cast<double>(firstLoud), start * kRate + delay, 1.0) << units;
    EXPECT_NEAR(static_cast<double>(lastLoud), (start + length) * kRate + delay, 1.0) << units;
  }
}

TEST(SpeakerSynth, SilenceRestsAtZeroAndTheWaveHasNoOffset) {
  const auto wave = render({{0.05, 2711}, {0.55, 0}}, 0.8, true);
  double sum = 0;
  for (std::size_t i = static_cast<std::size_t>(0.1 * kRate); i < static_cast<std::size_t>(0.5 * kRate); ++i) {
    sum += wave[i];
  }
  EXPECT_NEAR(sum / (0.4 * kRate), 0.0, 1e-3);
  for (std::size_t i = 0; i < static_cast<std::size_t>(0.04 * kRate); ++i) {
    ASSERT_EQ(wave[i], 0.0F) << i;
  }
  // Once the filter has rung out after the stop, nothing is left.
  for (std::size_t i = static_cast<std::size_t>(0.7 * kRate); i < wave.size(); ++i) {
    ASSERT_NEAR(wave[i], 0.0F, 1e-4) << i;
  }
}

TEST(SpeakerSynth, StartAndStopHaveNoClick) {
  // A 10 ms stretch of a 37 Hz tone holds no edge of the wave, so every
  // change from sample to sample is the fade in or out; an unramped start
  // would jump by the full amplitude.
  const auto wave = render({{0.01, 32248}, {0.02, 0}, {0.03, 36}, {0.05, 0}}, 0.08, false);
  float largestStep = 0;
  for (std::size_t i = 1; i < static_cast<std::size_t>(0.025 * kRate); ++i) {
    largestStep = std::max(largestStep, std::fabs(wave[i] - wave[i - 1]));
  }
  EXPECT_LT(largestStep, SpeakerSynth::kAmplitude * 0.1F);
  EXPECT_GT(largestStep, 0.0F);
  // The highest pitch, far above half the sample rate, is almost nothing.
  float loudest = 0;
  for (std::size_t i = static_cast<std::size_t>(0.032 * kRate); i < static_cast<std::size_t>(0.048 * kRate); ++i) {
    loudest = std::max(loudest, std::fabs(wave[i]));
  }
  EXPECT_LT(loudest, SpeakerSynth::kAmplitude * 0.2F);
}

// The edges of the raw wave, as crossings of zero interpolated between samples.
std::vector<double> edges(const std::vector<float>& wave) {
  std::vector<double> at;
  for (std::size_t i = 0; i + 1 < wave.size(); ++i) {
    if ((wave[i] < 0) != (wave[i + 1] < 0)) {
      at.push_back(static_cast<double>(i) + wave[i] / (wave[i] - wave[i + 1]));
    }
  }
  return at;
}

TEST(SpeakerSynth, ThePhaseCarriesOnAcrossChangesOfPitch) {
  // Half periods in samples of two divisors, the second twice the first.
  constexpr std::uint16_t kLow = 2400;
  constexpr std::uint16_t kLower = 4800;
  const double half = kLow / static_cast<double>(kTimerInputHz) * kRate / 2;
  // The new pitch comes halfway through a half period, after 200 edges;
  // the same pitch queued again (a new tone) comes after 100.
  const double again = 100.5 * half;
  const double change = 200.5 * half;
  SpeakerSynth synth(kRate, false);
  synth.change(0, kLow);
  synth.change(again, kLow);
  synth.change(change, kLower);
  std::vector<float> wave(static_cast<std::size_t>(change + 80 * half));
  synth.render(wave.data(), wave.size());
  const auto at = edges(wave);
  ASSERT_GT(at.size(), 230U);
  // Every gap is a half period of one pitch or the other, except the one
  // across the change: half of the old plus half of the new. A restart of
  // the wave at the change would make it half of the old and all of the new.
  int across = 0;
  for (std::size_t i = 2; i + 1 < at.size(); ++i) {
    const double gap = at[i + 1] - at[i];
    if (std::abs(gap - half) < 1 || std::abs(gap - 2 * half) < 1) {
      continue;
    }
    ++across;
    EXPECT_NEAR(gap, 0.5 * half + 0.5 * 2 * half, 1) << "edge " << i;
  }
  EXPECT_EQ(across, 1);
}

TEST(SpeakerSynth, TheWaveKeepsSwingingUntilItsFadeOutEnds) {
  // A 6 kHz tone (4 samples a half cycle) stopped at 0.1 s: its edges go
  // on through the fade, the last within a half cycle of the fade's end.
  // An oscillator stopped before would leave the fade a held level, a click
  // instead of a tone dying away.
  constexpr std::uint16_t kDivisor = 199;
  const double half = kDivisor / static_cast<double>(kTimerInputHz) * kRate / 2;
  const double stop = 0.1 * kRate + SpeakerSynth::kLookaheadSamples;
  const double fadeEnd = stop + SpeakerSynth::kRampSeconds * kRate / 2;
  const auto wave = render({{0.05, kDivisor}, {0.1, 0}}, 0.15, false);
  double lastEdge = 0;
  for (std::size_t i = 0; i + 1 < wave.size(); ++i) {
    if ((wave[i] < 0 && wave[i + 1] > 0) || (wave[i] > 0 && wave[i + 1] < 0)) {
      lastEdge = static_cast<double>(i);
    }
  }
  EXPECT_GT(lastEdge, fadeEnd - half - 1);
  EXPECT_LT(lastEdge, fadeEnd + 1);
}

TEST(SpeakerSynth, AnEndAtOnceFadesTheWaveToSilence) {
  for (const bool filtered : {false, true}) {
    SpeakerSynth synth(kRate, filtered);
    synth.change(0, 2711);  // 440 Hz, sounding on
    std::vector<float> before(static_cast<std::size_t>(0.2 * kRate));
    synth.render(before.data(), before.size());
    const double fade = 0.004 * kRate;
    synth.fadeOut(fade);
    std::vector<float> after(static_cast<std::size_t>(0.01 * kRate));
    synth.render(after.data(), after.size());
    EXPECT_TRUE(synth.fadedOut());
    // It was sounding right up to the fade, no louder than its peak...
    float peak = 0;
    for (std::size_t i = before.size() - 4800; i < before.size(); ++i) {
      peak = std::max(peak, std::abs(before[i]));
    }
    EXPECT_GT(peak, 0.5F * SpeakerSynth::kAmplitude) << filtered;
    // ...then under the falling envelope, and nothing at all for the last 5 ms.
    for (std::size_t i = 0; i < after.size(); ++i) {
      const double u = std::min(1.0, static_cast<double>(i) / fade);
      const double envelope = (0.5 + 0.5 * std::cos(3.14159265358979 * u)) * peak;
      ASSERT_LE(std::abs(after[i]), envelope + 1e-6) << filtered << " sample " << i;
    }
    for (std::size_t i = after.size() - static_cast<std::size_t>(0.005 * kRate); i < after.size(); ++i) {
      ASSERT_EQ(after[i], 0.0F) << filtered << " sample " << i;
    }
  }
}

TEST(SpeakerRecording, ToneLogAndWav) {
  const std::vector<SpeakerChange> changes = {{0, 32, 2711}, {0, 96, 2711}, {0, 102, 1355}, {0, 108, 0}, {0, 200, 36}};
  const auto tones = soundedTones(changes, 32, 210);
  std::ostringstream log;
  writeToneLog(tones, log);
  EXPECT_EQ(log.str(), "0\t2711\t64\n64\t2711\t6\n70\t1355\t6\n168\t36\t10\n");

  const std::string path = ::testing::TempDir() + "speaker.wav";
  std::vector<SpeakerChange> timed = {{10'000'000, 0, 2711}, {60'000'000, 0, 0}};
  std::string reason;
  ASSERT_TRUE(writeSpeakerWav(timed, 100'000'000, path, 48000, true, reason)) << reason;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 44U);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.size(), 44U + 2U * (4800U + SpeakerSynth::kLookaheadSamples));
}

}  // namespace
}  // namespace attractor::machine
