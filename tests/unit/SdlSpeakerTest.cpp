// The sound device as the window drives it, through SDL's disk driver (a
// file of the samples sent): an end at once fades the tone out over a few
// milliseconds, neither a click nor a drawn-out tail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "machine/sdl/SdlSpeaker.h"

namespace attractor::machine {
namespace {

constexpr double kRate = 48000;  // what the disk driver takes as asked

std::vector<float> samplesIn(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> samples;
  float sample = 0;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
    samples.push_back(sample);
  }
  return samples;
}

TEST(SdlSpeaker, AnEndAtOnceFadesTheToneOutOverAFewMilliseconds) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("sdl-speaker-" + std::to_string(::getpid()) + ".f32")).string();
  ::setenv("SDL_AUDIODRIVER", "disk", 1);  // before SDL starts
  ::setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  SdlSpeaker::Clock clock{
      [start] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
      },
      [](std::int64_t) {}};
  std::string error;
  auto speaker = SdlSpeaker::open(std::move(clock), false, error);
  ASSERT_NE(speaker, nullptr) << error;
  speaker->push(SpeakerChange{0, 0, 1193});  // 1 kHz from the start, and on
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  speaker.reset();  // the end at once
  const std::vector<float> samples = samplesIn(path);
  std::filesystem::remove(path);

  // The tone's level while it held, and the last sound of the fade.
  float level = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    level = std::max(level, std::abs(samples[i]));
    if (std::abs(samples[i]) > 0.01F * level) {
      end = i;
    }
  }
  ASSERT_GT(level, 0.1F) << "the tone never sounded";
  ASSERT_LT(end + static_cast<std::size_t>(0.004 * kRate), samples.size()) << "no silence after the fade";
  // The fade begins where the wave last stood near its full level (its
  // flat tops show the gain; an edge in between costs at most half a
  // period, 0.5 ms).
  std::size_t full = end;
  while (full > 0 && std::abs(samples[full]) < 0.9F * level) {
    --full;
  }
  ASSERT_GT(full, 0U);
  // A raised cosine falls from 90% to 1% in 0.73 of its length: 2.9 ms of
  // a 4 ms fade.
  const double fallMs = static_cast<double>(end - full) * 1000.0 / kRate;
  EXPECT_GT(fallMs, 2.0);
  EXPECT_LT(fallMs, 4.0);
}

}  // namespace
}  // namespace attractor::machine
