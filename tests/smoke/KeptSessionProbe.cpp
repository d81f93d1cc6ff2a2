// Compares what a window showed and sounded with the simulator's replay of
// the session it kept.
//   kept_session_probe between WINDOW.png EARLIER.png LATER.png
//     the window's picture of the graphics plane (the window at the plane's
//     size) lies between the simulator's shots: every pixel lit in EARLIER
//     is lit in WINDOW, every pixel lit in WINDOW is lit in LATER.
//   kept_session_probe tones WINDOW.f32 RATE SIMULATOR.wav
//     the same tones, in the same order, in the window's sound (raw 32-bit
//     float mono, as SDL's disk audio driver writes it) and the simulator's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/display/PngFile.h"

namespace {

using attractor::machine::Image;

bool lit(std::uint32_t rgb) {
  // Black is the plane's background; every pass colour is a light one.
  return ((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255) >= 96;
}

int between(const std::string& windowFile, const std::string& earlierFile, const std::string& laterFile) {
  Image window;
  Image earlier;
  Image later;
  if (!attractor::machine::readPng(windowFile, window) || !attractor::machine::readPng(earlierFile, earlier) ||
      !attractor::machine::readPng(laterFile, later)) {
    std::fprintf(stderr, "kept_session_probe: cannot read the pictures\n");
    return 1;
  }
  if (window.width != earlier.width || window.height != earlier.height || later.width != earlier.width ||
      later.height != earlier.height) {
    std::fprintf(stderr, "kept_session_probe: the window is %dx%d, the shots %dx%d\n", window.width, window.height,
                 earlier.width, earlier.height);
    return 1;
  }
  long missing = 0;  // lit earlier, dark in the window
  long extra = 0;    // lit in the window, dark later
  long shownLit = 0;
  for (std::size_t i = 0; i < window.pixels.size(); ++i) {
    const bool w = lit(window.pixels[i]);
    shownLit += w ? 1 : 0;
    missing += lit(earlier.pixels[i]) && !w ? 1 : 0;
    extra += w && !lit(later.pixels[i]) ? 1 : 0;
  }
  std::printf(
      "kept_session_probe: %ld pixels lit in the window, %ld of the earlier shot's missing, %ld not in the later one\n",
      shownLit, missing, extra);
  return shownLit > 0 && missing == 0 && extra == 0 ? 0 : 1;
}

std::vector<float> readF32(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// Mono 16-bit PCM, as the simulator writes it.
std::vector<float> readWav(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto data = bytes.find("data");
  std::vector<float> samples;
  for (std::size_t i = data + 8; data != std::string::npos && i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[i]);
    const auto high = static_cast<unsigned char>(bytes[i + 1]);
    samples.push_back(static_cast<float>(static_cast<std::int16_t>(low | (high << 8))) / 32767.0F);
  }
  return samples;
}

// The held tones' pitches in order: 10 ms windows, loud ones with their
// pitch from the rising zero crossings, runs of at least four alike. A
// tone's pitch is its fourth window's: the first may straddle the tone
// before, and where the sound's moments shift by a few milliseconds (the
// window's device under load) that blend would differ from the replay's.
// Held tones of one pitch in a row count once: a tone played twice and a
// tone broken by a moment's gap in the window's sound (its device fell
// behind) are alike.
std::vector<double> heldPitches(const std::vector<float>& samples, double rate) {
  const auto length = static_cast<std::size_t>(0.02 * rate);
  const auto hop = static_cast<std::size_t>(0.01 * rate);
  std::vector<double> pitches;
  double runHz = 0;
  int run = 0;
  for (std::size_t start = 0; start + length <= samples.size(); start += hop) {
    double energy = 0;
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (std::size_t i = start; i + 1 < start + length; ++i) {
      energy += static_cast<double>(samples[i]) * samples[i];
      if (samples[i] < 0 && samples[i + 1] >= 0) {
        last = static_cast<double>(i) + samples[i] / (samples[i] - samples[i + 1]);
        first = first < 0 ? last : first;
        ++crossings;
      }
    }
    const bool loud = std::sqrt(energy / static_cast<double>(length)) > 0.02;
    const double hz = loud && crossings >= 3 ? (crossings - 1) * rate / (last - first) : 0;
    if (hz > 0 && runHz > 0 && std::fabs(hz - runHz) < runHz * 0.01) {
      if (++run == 4 && (pitches.empty() || std::fabs(hz - pitches.back()) >= pitches.back() * 0.01)) {
        pitches.push_back(hz);
      }
    } else {
      runHz = hz;
      run = hz > 0 ? 1 : 0;
    }
  }
  return pitches;
}

int tones(const std::string& windowFile, double rate, const std::string& simFile) {
  const std::vector<double> window = heldPitches(readF32(windowFile), rate);
  const std::vector<double> sim = heldPitches(readWav(simFile), rate);
  bool same = !window.empty() && window.size() == sim.size();
  for (std::size_t i = 0; same && i < window.size(); ++i) {
    same = std::fabs(window[i] - sim[i]) < sim[i] * 0.01;
  }
  std::printf("kept_session_probe: %zu held tones in the window, %zu in the replay\n", window.size(), sim.size());
  if (!same) {
    for (std::size_t i = 0; i < std::max(window.size(), sim.size()); ++i) {
      std::fprintf(stderr, "  %8.2f %8.2f\n", i < window.size() ? window[i] : 0.0, i < sim.size() ? sim[i] : 0.0);
    }
  }
  return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "between") {
    return between(args[1], args[2], args[3]);
  }
  if (args.size() == 4 && args[0] == "tones") {
    return tones(args[1], std::stod(args[2]), args[3]);
  }
  std::fprintf(stderr,
               "usage: kept_session_probe between WINDOW.png EARLIER.png LATER.png\n"
               "       kept_session_probe tones WINDOW.f32 RATE SIMULATOR.wav\n");
  return 2;
}
