// The speaker's timeline against sound devices whose clocks run fast or
// slow, that start late, or that stall: tones keep their lengths in the
// device's own time, and the timeline does not jump while they sound.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "machine/sound/SpeakerTimeline.h"

namespace attractor::machine {
namespace {

constexpr double kRate = 48000;
constexpr std::int64_t kBlock = 256;
constexpr std::int64_t kLatency = 12'000'000;

struct Change {
  std::int64_t atNanos;
  bool sounds;
};

// A device taking blocks at its own rate (`speed` times the nominal one)
// from machine time `startNanos` on, with an optional stall; every change
// is placed where the timeline says, as the speaker does it.
struct Device {
  double speed = 1;
  std::int64_t startNanos = 0;
  std::int64_t stallAtNanos = -1;
  std::int64_t stallNanos = 0;

  std::vector<double> play(SpeakerTimeline& timeline, const std::vector<Change>& changes, double seconds) const {
    std::vector<double> placed;
    std::size_t next = 0;
    bool sounding = false;
    const double blockNanos = 1e9 * kBlock / (kRate * speed);
    for (std::int64_t block = 0;; ++block) {
      auto now = startNanos + static_cast<std::int64_t>(std::llround(static_cast<double>(block) * blockNanos));
      if (stallAtNanos >= 0 && now >= stallAtNanos) {
        now += stallNanos;
      }
      if (static_cast<double>(now) > seconds * 1e9) {
        return placed;
      }
      const std::int64_t position = block * kBlock;
      const auto ends = timeline.nanosAt(static_cast<double>(position + kBlock));
      const bool quiet = !sounding && (next == changes.size() || changes[next].atNanos >= ends);
      timeline.follow(now, position, quiet,
                      next < changes.size() ? std::optional(changes[next].atNanos) : std::nullopt);
      const auto blockEnd = timeline.nanosAt(static_cast<double>(position + kBlock));
      while (next < changes.size() && changes[next].atNanos < blockEnd) {
        placed.push_back(std::max(timeline.sampleAt(changes[next].atNanos), static_cast<double>(position)));
        sounding = changes[next].sounds;
        ++next;
      }
    }
  }
};

// The page's device (WebSpeaker): the machine looks at each turn of the
// page, every frame or at the device's reports, and reads where the
// device's clock is, in its 128-sample blocks; every change made by then
// is placed at once, far ahead of the device.
struct PageDevice {
  static constexpr std::int64_t kQuantum = 128;
  static constexpr std::int64_t kPageLatency = 60'000'000;
  double speed = 1;
  double turnNanos = 16'666'667;

  // holdsBeforeFirst: the holds taken before the first change was placed
  // (in silence, where the coarse positions make the timeline hold afresh).
  std::vector<double> play(SpeakerTimeline& timeline, const std::vector<Change>& changes, double seconds,
                           int& holdsBeforeFirst) const {
    std::vector<double> placed;
    std::size_t next = 0;
    bool sounding = false;
    double lastPlaced = 0;
    for (std::int64_t turn = 0;; ++turn) {
      const auto now = static_cast<std::int64_t>(std::llround(static_cast<double>(turn) * turnNanos));
      if (static_cast<double>(now) > seconds * 1e9) {
        return placed;
      }
      const auto frames = static_cast<std::int64_t>(static_cast<double>(now) * kRate * speed / 1e9);
      const std::int64_t position = frames / kQuantum * kQuantum;
      const bool due = next < changes.size() && changes[next].atNanos <= now;
      const bool quiet = !due && !sounding && static_cast<double>(position) > lastPlaced + 96;
      timeline.follow(now, position, quiet, due ? std::optional(changes[next].atNanos) : std::nullopt);
      if (next == 0) {
        holdsBeforeFirst = timeline.holdsTaken();
      }
      while (next < changes.size() && changes[next].atNanos <= now) {
        lastPlaced = std::max(timeline.sampleAt(changes[next].atNanos), static_cast<double>(position));
        placed.push_back(lastPlaced);
        sounding = changes[next].sounds;
        ++next;
      }
    }
  }
};

// Tones of 110 ms one after the other (the title's runs), from 0.2 s on.
std::vector<Change> tonesBackToBack(double seconds) {
  std::vector<Change> changes;
  for (std::int64_t at = 200'000'000; static_cast<double>(at) < seconds * 1e9; at += 109'863'281) {
    changes.push_back({at, true});
  }
  return changes;
}

// The heard length of each tone, in the device's own seconds, against its
// logged one: the worst difference.
double worstLengthError(const std::vector<double>& placed, const std::vector<Change>& changes, double speed,
                        std::size_t from = 1) {
  double worst = 0;
  for (std::size_t i = from; i < placed.size(); ++i) {
    const double heard = (placed[i] - placed[i - 1]) / (kRate * speed);
    const double logged = static_cast<double>(changes[i].atNanos - changes[i - 1].atNanos) / 1e9;
    worst = std::max(worst, std::abs(heard - logged));
  }
  return worst;
}

TEST(SpeakerTimeline, TonesKeepTheirLengthsOnADeviceFourPerCentFastOrSlow) {
  const auto changes = tonesBackToBack(60);
  for (const double speed : {1.04, 0.96, 1.0}) {
    // The window's speaker, at each block the device takes.
    SpeakerTimeline window(kRate, kLatency);
    const auto inWindow = Device{speed}.play(window, changes, 61);
    ASSERT_GT(inWindow.size(), 500U);
    EXPECT_LT(worstLengthError(inWindow, changes, speed), 0.001) << "window " << speed;
    EXPECT_EQ(window.holdsTaken(), 1) << "window " << speed;  // no jump after the first hold
    // The page's, at the page's frames and at the device's 21 ms reports.
    // Its coarse positions make the rate's first measurements rough: the
    // first half second's tones are each within 4% of their lengths, the
    // later ones within 1 ms.
    for (const double turnNanos : {16'666'667.0, 21'333'333.0}) {
      SpeakerTimeline page(kRate, PageDevice::kPageLatency);
      int holdsBeforeFirst = 0;
      const auto onPage = PageDevice{speed, turnNanos}.play(page, changes, 61, holdsBeforeFirst);
      ASSERT_GT(onPage.size(), 500U);
      EXPECT_LT(worstLengthError(onPage, changes, speed), 0.04 * 0.11) << "page " << speed << " " << turnNanos;
      EXPECT_LT(worstLengthError(onPage, changes, speed, 6), 0.001) << "page " << speed << " " << turnNanos;
      EXPECT_EQ(page.holdsTaken(), holdsBeforeFirst) << "page " << speed << " " << turnNanos;  // no jump
    }
  }
}

TEST(SpeakerTimeline, TonesQueuedBeforeTheDeviceStartsArePlayedInTurn) {
  SpeakerTimeline timeline(kRate, kLatency);
  // Three tones before the device's first block, 0.4 s late, then silence.
  const std::vector<Change> changes = {
      {50'000'000, true}, {160'000'000, true}, {270'000'000, true}, {380'000'000, false}};
  const Device late{1.0, 450'000'000};
  const auto placed = late.play(timeline, changes, 2);
  ASSERT_EQ(placed.size(), 4U);
  for (std::size_t i = 1; i < placed.size(); ++i) {
    // None dropped or squeezed: a little shorter only while the timeline
    // catches up with the clock.
    EXPECT_NEAR((placed[i] - placed[i - 1]) / kRate, 0.11, 0.001) << i;
  }
  // Once they have sounded, the silence takes the timeline back in step:
  // the device's second 1 sounds machine time 1.45 s, 12 ms late.
  EXPECT_EQ(timeline.holdsTaken(), 2);
  EXPECT_NEAR(static_cast<double>(timeline.nanosAt(kRate)) / 1e9, 1.45 - 0.012, 0.001);
}

TEST(SpeakerTimeline, AStalledDeviceTakesAFreshHold) {
  SpeakerTimeline timeline(kRate, kLatency);
  const Device stalling{1.0, 0, 5'000'000'000, 200'000'000};
  static_cast<void>(stalling.play(timeline, tonesBackToBack(10), 10));
  EXPECT_EQ(timeline.holdsTaken(), 2);
  // Back in step after the stall: the next sample sounds the present, 12 ms late.
  const auto position = static_cast<double>(std::llround((10 - 0.2) * kRate / kBlock) * kBlock);
  EXPECT_NEAR(static_cast<double>(timeline.nanosAt(position)) / 1e9, 10 - 0.012, 0.01);
}

}  // namespace
}  // namespace attractor::machine
