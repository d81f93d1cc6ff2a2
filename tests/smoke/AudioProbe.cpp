// Checks what the real program sent to SDL's disk audio driver (raw 32-bit
// float mono samples): the rising run of tones, then orbit tones, then the
// falling run (with --slowed the rising run may lack or shorten any but its
// last two tones, for a program so slowed, as under ThreadSanitizer, that
// its tones reach the sound device after they were due: the sound keeps
// time with the program and skips what is past); or, with --ended-at-once, a recording cut short during a
// tone that still falls to silence at its end instead of breaking off; or,
// with --gaps, the breaks in the sound: silences that begin or end without
// the program's fade, as a device or sound server leaves them when it runs
// dry, with a status of 1 when one is longer than MS milliseconds.
//   audio_probe [--slowed | --ended-at-once] FILE RATE
//   audio_probe --gaps FILE RATE MS
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Window {
  double startSeconds;
  bool loud;
  double hz;  // from the rising zero crossings
  double rms;
};

constexpr double kWindowSeconds = 0.04;
constexpr double kHopSeconds = 0.01;

std::vector<Window> analyse(const std::vector<float>& samples, double rate) {
  std::vector<Window> windows;
  const auto length = static_cast<std::size_t>(kWindowSeconds * rate);
  const auto hop = static_cast<std::size_t>(kHopSeconds * rate);
  for (std::size_t start = 0; start + length <= samples.size(); start += hop) {
    double energy = 0;
    std::vector<double> crossings;
    for (std::size_t i = start; i < start + length; ++i) {
      energy += static_cast<double>(samples[i]) * samples[i];
      if (i + 1 < start + length && samples[i] < 0 && samples[i + 1] >= 0) {
        crossings.push_back(static_cast<double>(i) + samples[i] / (samples[i] - samples[i + 1]));
      }
    }
    const double rms = std::sqrt(energy / static_cast<double>(length));
    double hz = 0;
    if (crossings.size() >= 3) {
      hz = static_cast<double>(crossings.size() - 1) * rate / (crossings.back() - crossings.front());
    }
    windows.push_back({static_cast<double>(start) / rate, rms > 0.02, hz, rms});
  }
  return windows;
}

// Finds the run's pitches in order from window `from` on, each held for a
// few windows (a run tone lasts 110 ms); the index after the last, or 0.
std::size_t findRun(const std::vector<Window>& w, std::size_t from, const std::vector<double>& pitches,
                    bool report = true) {
  std::size_t i = from;
  for (const double hz : pitches) {
    int held = 0;
    for (; i < w.size() && held < 4; ++i) {
      held = w[i].loud && std::fabs(w[i].hz - hz) < hz * 0.004 ? held + 1 : 0;
    }
    if (held < 4) {
      if (report)
        std::fprintf(stderr, "audio_probe: no tone of %.2f Hz after %.2f s\n", hz, w[from].startSeconds);
      return 0;
    }
  }
  return i;
}

}  // namespace

// The end: a tone sounding in the 60 ms before the sound stops, whose last
// millisecond has fallen well below its level (a fade, not a break), then
// silence to the end: at least 5 ms of it, and at most the device's last
// two blocks (the fade's and one after it, 43 ms each).
int checkEndedAtOnce(const std::vector<float>& samples, double rate) {
  const auto before = static_cast<std::size_t>(0.06 * rate);
  const auto lastMs = static_cast<std::size_t>(0.001 * rate);
  std::size_t stop = samples.size();
  while (stop > 0 && std::abs(samples[stop - 1]) <= 0.001F) {
    --stop;
  }
  if (stop < before) {
    std::fprintf(stderr, "audio_probe: the recording is too short\n");
    return 1;
  }
  float loudest = 0;
  for (std::size_t i = stop - before; i < stop; ++i) {
    loudest = std::max(loudest, std::abs(samples[i]));
  }
  float falling = 0;
  for (std::size_t i = stop - lastMs; i < stop; ++i) {
    falling = std::max(falling, std::abs(samples[i]));
  }
  const double silentMs = static_cast<double>(samples.size() - stop) * 1000.0 / rate;
  if (loudest < 0.05F) {
    std::fprintf(stderr, "audio_probe: nothing sounded just before the end\n");
    return 1;
  }
  if (silentMs < 5 || falling > 0.5F * loudest) {
    std::fprintf(
        stderr, "audio_probe: the sound breaks off (%.3f in its last millisecond, %.1f ms of silence after): a click\n",
        falling, silentMs);
    return 1;
  }
  if (silentMs > 100) {
    std::fprintf(stderr, "audio_probe: %.1f ms of silence before the end, not at once\n", silentMs);
    return 1;
  }
  std::printf("audio_probe: cut short during a tone (%.3f), faded to silence (%.1f ms of it to the end)\n", loudest,
              silentMs);
  return 0;
}

// Silences of at least a quarter of a millisecond entered or left from a
// sounding wave (a faded start or stop is quiet at its edge).
int checkGaps(const std::vector<float>& samples, double rate, double longestMs) {
  constexpr float kSilent = 1e-4F;
  constexpr float kSounding = 0.02F;
  const auto shortest = static_cast<std::size_t>(0.00025 * rate);
  int gaps = 0;
  double longest = 0;
  double total = 0;
  for (std::size_t i = 1; i < samples.size();) {
    if (std::abs(samples[i]) >= kSilent) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < samples.size() && std::abs(samples[end]) < kSilent) {
      ++end;
    }
    const bool abrupt =
        std::abs(samples[i - 1]) > kSounding || (end < samples.size() && std::abs(samples[end]) > kSounding);
    if (abrupt && end - i >= shortest && end < samples.size()) {
      const double ms = static_cast<double>(end - i) * 1000.0 / rate;
      std::printf("audio_probe: a gap of %.2f ms at %.3f s\n", ms, static_cast<double>(i) / rate);
      ++gaps;
      longest = std::max(longest, ms);
      total += ms;
    }
    i = end;
  }
  std::printf("audio_probe: %d gaps in %.1f s, %.1f ms in all, the longest %.2f ms\n", gaps,
              static_cast<double>(samples.size()) / rate, total, longest);
  return longest > longestMs ? 1 : 0;
}

int main(int argc, char** argv) {
  const bool endedAtOnce = argc == 4 && std::string(argv[1]) == "--ended-at-once";
  const bool slowed = argc == 4 && std::string(argv[1]) == "--slowed";
  const bool gaps = argc == 5 && std::string(argv[1]) == "--gaps";
  if (argc != 3 && !endedAtOnce && !slowed && !gaps) {
    std::fprintf(stderr, "usage: audio_probe [--slowed | --ended-at-once] FILE RATE | --gaps FILE RATE MS\n");
    return 2;
  }
  if (endedAtOnce || slowed || gaps) {
    ++argv;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<float> samples;
  float sample = 0;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
    samples.push_back(sample);
  }
  const double rate = std::atof(argv[2]);
  if (endedAtOnce) {
    return checkEndedAtOnce(samples, rate);
  }
  if (gaps) {
    return checkGaps(samples, rate, std::atof(argv[3]));
  }
  const auto windows = analyse(samples, rate);
  if (windows.empty()) {
    std::fprintf(stderr, "audio_probe: no audio in %s\n", argv[1]);
    return 1;
  }
  std::vector<double> rising;
  for (int hz = 440; hz <= 880; hz += 44) {
    rising.push_back(1193182.0 / (1193182 / hz));  // what the timer really sounds
  }
  const std::vector<double> falling(rising.rbegin(), rising.rend());
  std::size_t afterRising = findRun(windows, 0, rising, !slowed);
  const std::size_t mostSkipped = rising.size() - 2;
  for (std::size_t skipped = 1; slowed && afterRising == 0 && skipped <= mostSkipped; ++skipped) {
    const std::vector<double> rest(rising.begin() + static_cast<std::ptrdiff_t>(skipped), rising.end());
    afterRising = findRun(windows, 0, rest, skipped == mostSkipped);
    if (afterRising != 0) {
      std::printf("audio_probe: the rising run from its tone %zu (the slowed program's first tones came late)\n",
                  skipped + 1);
    }
  }
  if (afterRising == 0) {
    return 1;
  }
  // The falling run comes last; search for it from the end's side: the
  // latest place where it matches.
  std::size_t fallingStart = 0;
  for (std::size_t from = windows.size(); from-- > afterRising;) {
    if (findRun(windows, from, {falling.front()}, false) != 0 && findRun(windows, from, falling, false) != 0) {
      fallingStart = from;
      break;
    }
  }
  if (fallingStart == 0) {
    std::fprintf(stderr, "audio_probe: no falling run after the rising one\n");
    return 1;
  }
  // Between the two: orbit tones, within the range the suggested
  // parameters give (about 230 to 1280 Hz). Windows near a start or stop of
  // sound are left out: a fade gives no clean pitch. A fade is known by its
  // level, below the tones' own, even where the sound does not fall silent
  // (a run's first tone that follows the title's last one at once).
  std::vector<double> levels;
  for (const Window& window : windows) {
    if (window.loud) {
      levels.push_back(window.rms);
    }
  }
  std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
  const double toneLevel = levels[levels.size() / 2];
  auto steady = [&](std::size_t i) {
    for (std::size_t j = i - 4; j <= i + 4; ++j) {
      if (!windows[j].loud || windows[j].rms < 0.8 * toneLevel) {
        return false;
      }
    }
    return true;
  };
  double orbitSeconds = 0;
  for (std::size_t i = afterRising + 4; i + 4 < fallingStart; ++i) {
    if (steady(i)) {
      if (windows[i].hz < 200 || windows[i].hz > 1400) {
        std::fprintf(stderr, "audio_probe: %.1f Hz at %.2f s is no orbit tone\n", windows[i].hz,
                     windows[i].startSeconds);
        return 1;
      }
      orbitSeconds += kHopSeconds;
    }
  }
  if (orbitSeconds < 0.3) {
    std::fprintf(stderr, "audio_probe: only %.2f s of orbit tones\n", orbitSeconds);
    return 1;
  }
  std::printf("audio_probe: rising run, %.2f s of orbit tones, falling run\n", orbitSeconds);
  return 0;
}
