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
  // From this block on, the device runs at `laterSpeed` (its clock drifts).
  std::int64_t speedChangeBlock = -1;
  double laterSpeed = 1;

  [[nodiscard]] std::int64_t blockStartNanos(std::int64_t block) const {
    const double blockNanos = 1e9 * kBlock / (kRate * speed);
    if (speedChangeBlock < 0 || block <= speedChangeBlock) {
      return startNanos + static_cast<std::int64_t>(std::llround(static_cast<double>(block) * blockNanos));
    }
    const double laterBlockNanos = 1e9 * kBlock / (kRate * laterSpeed);
    return startNanos +
           static_cast<std::int64_t>(std::llround(static_cast<double>(speedChangeBlock) * blockNanos +
                                                  static_cast<double>(block - speedChangeBlock) * laterBlockNanos));
  }

  std::vector<double> play(SpeakerFeed& feed, const std::vector<Change>& changes, double seconds) const {
    std::vector<double> placed;
    std::size_t made = 0;
    const auto runTimer = [&](std::int64_t until) {
      for (; made < changes.size() && changes[made].atNanos < until; ++made) {
        feed.push(SpeakerChange{changes[made].atNanos, 0, static_cast<std::uint16_t>(changes[made].sounds ? 1193 : 0)});
      }
    };
    for (std::int64_t block = 0;; ++block) {
      auto now = blockStartNanos(block);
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
// device's clock is, in its blocks (128 samples, or the 512 some browsers
// move their clock by); every change made by then is placed at once, far
// ahead of the device, whose rate is measured over a second at least.
struct PageDevice {
  static constexpr std::int64_t kPageLatency = 60'000'000;
  static constexpr std::int64_t kPageBaseline = 5'000'000'000;
  double speed = 1;
  double turnNanos = 16'666'667;
  std::int64_t quantum = 128;
  // The page held up: no turn in this stretch.
  std::int64_t stallAtNanos = -1;
  std::int64_t stallNanos = 0;

  static SpeakerFeed& started(SpeakerFeed& feed) {
    feed.start(kRate, kPageLatency, kPageBaseline);
    return feed;
  }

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
      if (stallAtNanos >= 0 && now >= stallAtNanos && now < stallAtNanos + stallNanos) {
        continue;
      }
      const auto frames = static_cast<std::int64_t>(static_cast<double>(now) * kRate * speed / 1e9);
      const std::int64_t position = frames / quantum * quantum;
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

TEST(SpeakerTimeline, TonesKeepTheirLengthsOnADeviceFastOrSlow) {
  const auto changes = tonesBackToBack(60);
  // The window's speaker, at each block the device takes: a sound card a
  // few per cent apart.
  for (const double speed : {1.04, 0.96, 1.0}) {
    SpeakerFeed window;
    window.start(kRate, kLatency);
    const auto inWindow = Device{speed}.play(window, changes, 61);
    ASSERT_GT(inWindow.size(), 500U);
    EXPECT_LT(worstLengthError(inWindow, changes, speed), 0.001) << "window " << speed;
    EXPECT_EQ(window.timeline().holdsTaken(), 1) << "window " << speed;  // no jump after the first hold
  }
  // The page's, at the page's frames and at the device's 21 ms reports:
  // a browser's audio clock a little apart from the page's. Its coarse
  // positions give a rate only after 5 s: until then the tones are each
  // within 1.5% of their lengths, later within 1 ms.
  for (const double speed : {1.012, 0.988, 1.0}) {
    for (const double turnNanos : {16'666'667.0, 21'333'333.0}) {
      SpeakerFeed feed;
      auto& page = PageDevice::started(feed);
      int holdsBeforeFirst = 0;
      const auto onPage = PageDevice{speed, turnNanos}.play(page, changes, 61, holdsBeforeFirst);
      ASSERT_GT(onPage.size(), 500U);
      EXPECT_LT(worstLengthError(onPage, changes, speed), 0.015 * 0.11) << "page " << speed << " " << turnNanos;
      EXPECT_LT(worstLengthError(onPage, changes, speed, 60), 0.001) << "page " << speed << " " << turnNanos;
      EXPECT_EQ(page.timeline().holdsTaken(), holdsBeforeFirst) << "page " << speed << " " << turnNanos;  // no jump
    }
  }
}

// Tones of 100 ms with a silence after each, from 0.2 s on.
std::vector<Change> tonesWithSilences(double seconds, std::int64_t silenceNanos) {
  std::vector<Change> changes;
  for (std::int64_t at = 200'000'000; static_cast<double>(at) < seconds * 1e9; at += 100'000'000 + silenceNanos) {
    changes.push_back({at, true});
    changes.push_back({at + 100'000'000, false});
  }
  return changes;
}

TEST(SpeakerTimeline, SilencesKeepTheTonesAroundThemAtTheirLengths) {
  // The page places a stop far ahead of the device: until the device has
  // played it, the silence after it is not yet heard, and a fresh hold
  // then would move the next tone's start (short silences: no hold at
  // all). A long silence takes a fresh hold, which keeps the rate measured
  // before it: on a device 1.2% fast, with the rate measured afresh after
  // each hold (the nominal one until the baseline is long enough), the
  // tones after it would be off their lengths. (The silences' own lengths
  // may change in a hold.)
  struct Case {
    std::int64_t silenceNanos;
    std::int64_t quantum;
    double speed;
    bool holdsInSilence;
  };
  for (const Case c : {Case{40'000'000, 128, 1.0, false}, Case{40'000'000, 512, 1.0, false},
                       Case{300'000'000, 128, 1.012, true}, Case{300'000'000, 512, 1.012, true}}) {
    const auto changes = tonesWithSilences(20, c.silenceNanos);
    SpeakerFeed feed;
    auto& page = PageDevice::started(feed);
    int holdsBeforeFirst = 0;
    const auto placed = PageDevice{c.speed, 16'666'667, c.quantum}.play(page, changes, 21, holdsBeforeFirst);
    ASSERT_GT(placed.size(), 40U);
    // Once the rate is measured.
    const std::size_t measured = 2 * static_cast<std::size_t>(6e9 / static_cast<double>(100'000'000 + c.silenceNanos));
    double worst = 0;
    for (std::size_t i = measured; i + 1 < placed.size(); i += 2) {
      const double heard = (placed[i + 1] - placed[i]) / (kRate * c.speed);
      worst = std::max(worst, std::abs(heard - 0.1));
    }
    EXPECT_LT(worst, 0.001) << c.silenceNanos << " " << c.quantum;
    if (c.holdsInSilence) {
      EXPECT_GT(page.timeline().holdsTaken(), holdsBeforeFirst + 10) << c.silenceNanos << " " << c.quantum;
    } else {
      EXPECT_EQ(page.timeline().holdsTaken(), holdsBeforeFirst) << c.silenceNanos << " " << c.quantum;
    }
  }
}

TEST(SpeakerTimeline, TonesDueWhileThePageWasHeldUpAfterASilenceSoundWholeAndLate) {
  // The title's run from 0.2 s, the page held up for 150 ms from 0.15 s:
  // the first tones are due behind the device's place when the page looks
  // again, and play late, each at its length, rather than cut.
  const auto changes = tonesBackToBack(1.4);
  SpeakerFeed feed;
  auto& page = PageDevice::started(feed);
  int holdsBeforeFirst = 0;
  PageDevice held;
  held.stallAtNanos = 150'000'000;
  held.stallNanos = 150'000'000;
  const auto placed = held.play(page, changes, 2, holdsBeforeFirst);
  ASSERT_EQ(placed.size(), changes.size());
  EXPECT_LT(worstLengthError(placed, changes, 1.0), 0.001);
  // The first sounds as late as the page came back past its time (at 0.3 s,
  // where it was due 60 ms after 0.2 s).
  const double dueSample = (0.2 + 0.06) * kRate;
  EXPECT_NEAR((placed[0] - dueSample) / kRate, 0.04, 0.01);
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

TEST(SpeakerTimeline, InSilenceASmallSlipOfTheDeviceIsTakenUpAtOnce) {
  // The device's clock slips by a few milliseconds, far less than a stall,
  // while nothing sounds: the timeline holds afresh (again where the rate
  // it keeps has taken in the slip) instead of drifting back over seconds.
  for (const std::int64_t slip : {2'000'000, 10'000'000, 40'000'000}) {
    SpeakerFeed feed;
    feed.start(kRate, kLatency);
    const Device slipping{1.0, 0, 3'000'000'000, slip};
    static_cast<void>(slipping.play(feed, {}, 3.1));
    EXPECT_GE(feed.timeline().holdsTaken(), 2) << slip;
    // The last block taken (at 3.1 s less the slip, rounded to blocks)
    // sounds its present, 12 ms late, to a fraction of a millisecond.
    const auto last = static_cast<std::int64_t>((3.1e9 - static_cast<double>(slip)) * kRate / 1e9 / kBlock);
    const auto position = static_cast<double>(last * kBlock);
    EXPECT_NEAR(static_cast<double>(feed.timeline().nanosAt(position)),
                static_cast<double>(slipping.blockStartNanos(last) + slip - kLatency), 500'000)
        << slip;
  }
}

TEST(SpeakerTimeline, TheRateFollowsADeviceWhoseClockDriftsLongAfterTheStart) {
  // A minute at 0.4% fast, then the device's clock settles 0.4% slow. The
  // rate is measured over the last seconds only, so it follows: the tones
  // sounding all along keep their lengths, the timeline never jumps, and
  // at the end it is in step with the device again. (A rate measured since
  // the start would still be off by a third of a per cent, which the small
  // correction can only hold at an offset of milliseconds.)
  const auto changes = tonesBackToBack(150);
  const auto minute = static_cast<std::int64_t>(60 * kRate / kBlock);
  SpeakerFeed feed;
  feed.start(kRate, kLatency);
  const Device drifting{1.004, 0, -1, 0, minute, 0.996};
  const auto placed = drifting.play(feed, changes, 150);
  ASSERT_GT(placed.size(), 1000U);
  EXPECT_EQ(feed.timeline().holdsTaken(), 1);
  EXPECT_LT(worstLengthError(placed, changes, 0.996, changes.size() * 3 / 4), 0.0005);
  std::int64_t last = 0;
  while (drifting.blockStartNanos(last + 1) <= 150'000'000'000) {
    ++last;
  }
  EXPECT_NEAR(static_cast<double>(feed.timeline().nanosAt(static_cast<double>(last * kBlock))),
              static_cast<double>(drifting.blockStartNanos(last) - kLatency), 1'000'000);
}

}  // namespace
}  // namespace attractor::machine
