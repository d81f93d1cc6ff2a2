// The speaker's timeline against sound devices whose clocks run fast or
// slow, that start late, or that stall: tones keep their lengths in the
// device's own time, and the timeline does not jump while they sound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "machine/sound/SpeakerFeed.h"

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
// from machine time `startNanos` on, with an optional stall; the changes
// go through a SpeakerFeed as the window's speaker takes them: made by the
// tone timer, which the logic runs up to the present, the device's side up
// to where the block is likely to end before the feed's look, then up to
// where it ends, and every change made by then placed.
struct Device {
  double speed = 1;
  std::int64_t startNanos = 0;
  std::int64_t stallAtNanos = -1;
  std::int64_t stallNanos = 0;

  std::vector<double> play(SpeakerFeed& feed, const std::vector<Change>& changes, double seconds) const {
    std::vector<double> placed;
    std::size_t made = 0;
    const auto runTimer = [&](std::int64_t until) {
      for (; made < changes.size() && changes[made].atNanos < until; ++made) {
        feed.push(SpeakerChange{changes[made].atNanos, 0, static_cast<std::uint16_t>(changes[made].sounds ? 1193 : 0)});
      }
    };
    const double blockNanos = 1e9 * kBlock / (kRate * speed);
    for (std::int64_t block = 0;; ++block) {
      auto now = startNanos + static_cast<std::int64_t>(std::llround(static_cast<double>(block) * blockNanos));
      if (stallAtNanos >= 0 && now >= stallAtNanos) {
        now += stallNanos;
      }
      if (static_cast<double>(now) > seconds * 1e9) {
        return placed;
      }
      runTimer(now);
      const std::int64_t position = block * kBlock;
      const auto end = static_cast<double>(position + kBlock);
      const std::int64_t likelyEnd = feed.timeline().nanosAt(end);
      runTimer(likelyEnd);
      feed.follow(now, position, likelyEnd);
      const std::int64_t blockEnd = feed.timeline().nanosAt(end);
      runTimer(blockEnd);
      SpeakerFeed::Placed next{};
      while (feed.next(blockEnd, next)) {
        placed.push_back(next.sample);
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
  std::vector<double> play(SpeakerFeed& feed, const std::vector<Change>& changes, double seconds,
                           int& holdsBeforeFirst) const {
    constexpr std::int64_t kEverything = std::numeric_limits<std::int64_t>::max();
    std::vector<double> placed;
    std::size_t made = 0;
    for (std::int64_t turn = 0;; ++turn) {
      const auto now = static_cast<std::int64_t>(std::llround(static_cast<double>(turn) * turnNanos));
      if (static_cast<double>(now) > seconds * 1e9) {
        return placed;
      }
      const auto frames = static_cast<std::int64_t>(static_cast<double>(now) * kRate * speed / 1e9);
      const std::int64_t position = frames / kQuantum * kQuantum;
      for (; made < changes.size() && changes[made].atNanos <= now; ++made) {
        feed.push(SpeakerChange{changes[made].atNanos, 0, static_cast<std::uint16_t>(changes[made].sounds ? 1193 : 0)});
      }
      feed.follow(now, position, kEverything);
      if (placed.empty()) {
        holdsBeforeFirst = feed.timeline().holdsTaken();
      }
      SpeakerFeed::Placed next{};
      while (feed.next(kEverything, next)) {
        placed.push_back(next.sample);
      }
      if (placed.size() == changes.size()) {
        return placed;  // the silence after the last is another matter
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
    SpeakerFeed window;
    window.start(kRate, kLatency);
    const auto inWindow = Device{speed}.play(window, changes, 61);
    ASSERT_GT(inWindow.size(), 500U);
    EXPECT_LT(worstLengthError(inWindow, changes, speed), 0.001) << "window " << speed;
    EXPECT_EQ(window.timeline().holdsTaken(), 1) << "window " << speed;  // no jump after the first hold
    // The page's, at the page's frames and at the device's 21 ms reports.
    // Its coarse positions make the rate's first measurements rough: the
    // first half second's tones are each within 4% of their lengths, the
    // later ones within 1 ms.
    for (const double turnNanos : {16'666'667.0, 21'333'333.0}) {
      SpeakerFeed page;
      page.start(kRate, PageDevice::kPageLatency);
      int holdsBeforeFirst = 0;
      const auto onPage = PageDevice{speed, turnNanos}.play(page, changes, 61, holdsBeforeFirst);
      ASSERT_GT(onPage.size(), 500U);
      EXPECT_LT(worstLengthError(onPage, changes, speed), 0.04 * 0.11) << "page " << speed << " " << turnNanos;
      EXPECT_LT(worstLengthError(onPage, changes, speed, 6), 0.001) << "page " << speed << " " << turnNanos;
      EXPECT_EQ(page.timeline().holdsTaken(), holdsBeforeFirst) << "page " << speed << " " << turnNanos;  // no jump
    }
  }
}

// Tones of 100 ms with 40 ms of silence after each (a run's steps), from 0.2 s on.
std::vector<Change> tonesWithSilences(double seconds) {
  std::vector<Change> changes;
  for (std::int64_t at = 200'000'000; static_cast<double>(at) < seconds * 1e9; at += 140'000'000) {
    changes.push_back({at, true});
    changes.push_back({at + 100'000'000, false});
  }
  return changes;
}

TEST(SpeakerTimeline, ASilenceTakesNoFreshHoldBeforeTheStopBeforeItHasSounded) {
  // The page places a stop far ahead of the device: until the device has
  // played it, the silence after it is not yet heard, and a fresh hold
  // then would move the next tone's start.
  const auto changes = tonesWithSilences(20);
  SpeakerFeed page;
  page.start(kRate, PageDevice::kPageLatency);
  int holdsBeforeFirst = 0;
  const auto placed = PageDevice{}.play(page, changes, 21, holdsBeforeFirst);
  ASSERT_GT(placed.size(), 200U);
  EXPECT_LT(worstLengthError(placed, changes, 1.0, 6), 0.001);
  EXPECT_EQ(page.timeline().holdsTaken(), holdsBeforeFirst);
}

TEST(SpeakerTimeline, TonesQueuedBeforeTheDeviceStartsArePlayedInTurn) {
  SpeakerFeed feed;
  feed.start(kRate, kLatency);
  // Three tones before the device's first block, 0.4 s late, then silence.
  const std::vector<Change> changes = {
      {50'000'000, true}, {160'000'000, true}, {270'000'000, true}, {380'000'000, false}};
  const Device late{1.0, 450'000'000};
  const auto placed = late.play(feed, changes, 2);
  ASSERT_EQ(placed.size(), 4U);
  for (std::size_t i = 1; i < placed.size(); ++i) {
    // None dropped or squeezed: a little shorter only while the timeline
    // catches up with the clock.
    EXPECT_NEAR((placed[i] - placed[i - 1]) / kRate, 0.11, 0.001) << i;
  }
  // Once they have sounded, the silence takes the timeline back in step:
  // the device's second 1 sounds machine time 1.45 s, 12 ms late.
  EXPECT_EQ(feed.timeline().holdsTaken(), 2);
  EXPECT_NEAR(static_cast<double>(feed.timeline().nanosAt(kRate)) / 1e9, 1.45 - 0.012, 0.001);
}

TEST(SpeakerTimeline, AStalledDeviceTakesAFreshHold) {
  SpeakerFeed feed;
  feed.start(kRate, kLatency);
  const Device stalling{1.0, 0, 5'000'000'000, 200'000'000};
  static_cast<void>(stalling.play(feed, tonesBackToBack(10), 10));
  EXPECT_EQ(feed.timeline().holdsTaken(), 2);
  // Back in step after the stall: the next sample sounds the present, 12 ms late.
  const auto position = static_cast<double>(std::llround((10 - 0.2) * kRate / kBlock) * kBlock);
  EXPECT_NEAR(static_cast<double>(feed.timeline().nanosAt(position)) / 1e9, 10 - 0.012, 0.01);
}

}  // namespace
}  // namespace attractor::machine
