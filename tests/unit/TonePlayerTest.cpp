// The tone player's decisions as a table: every state it can be in, every
// event, the next state and what the speaker is told.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "services/tones/TonePlayer.h"

namespace attractor::services {
namespace {

using State = TonePlayer::State;

// A named recipe that brings a fresh player into one situation by public calls alone, so it is a
// situation the player can really reach. The name serves the failure messages.
struct Setup {
  const char* name;
  std::function<void(TonePlayer&)> make;
};

// The player's distinct situations, each reached through its own events.
const Setup kStopped{"stopped", [](TonePlayer&) {}};
// With no tone queued the player is idle and has its whole countdown of two ticks ahead.
const Setup kIdle{"idle", [](TonePlayer& p) { p.startTimer(); }};
// One firing on a tick uses up the first half of the countdown. The state still reads idle, so in
// the table only fireOnTick tells this setup from the one above.
const Setup kIdleLastTick{"idle, one tick left", [](TonePlayer& p) {
                            p.startTimer();
                            p.fire(true);
                          }};
// The tone has divisor 100 and lasts 3 units. Appending makes the state playing at once, but the
// speaker is untouched until a firing, which is why a stop here has nothing to silence.
const Setup kToneWaiting{"playing, first tone waiting", [](TonePlayer& p) {
                           p.startTimer();
                           p.append({100, 3});
                         }};
// This firing takes the tone off the queue and starts it, so nothing waits any more although the
// player is playing.
const Setup kMidTone{"playing, in the middle of a tone", [](TonePlayer& p) {
                       kToneWaiting.make(p);
                       p.fire(false);
                     }};
// Firing 1 started the 3-unit tone, the two here are quiet, and a fourth would end it. The number
// of firings is tied to the length set in kToneWaiting: change one and the other must follow.
const Setup kLastUnit{"playing, last unit, nothing queued", [](TonePlayer& p) {
                        kMidTone.make(p);
                        p.fire(false);
                        p.fire(false);
                      }};
// With a successor queued, the firing that ends the tone switches the speaker straight from 100 to
// 200, with no kSilent between them.
const Setup kLastUnitQueued{"playing, last unit, a tone queued", [](TonePlayer& p) {
                              kLastUnit.make(p);
                              p.append({200, 2});
                            }};

// The last two are the same call, fire, with its argument false or true.
enum class Event { startTimer, append, stop, fire, fireOnTick };

std::string eventName(Event e) {
  switch (e) {
    case Event::startTimer:
      return "startTimer";
    case Event::append:
      return "append";
    case Event::stop:
      return "stop";
    case Event::fire:
      return "fire";
    case Event::fireOnTick:
      return "fire on a tick";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "?";
}

struct Transition {
  const Setup* from;
  Event event;
  State to;
  // An empty value means the speaker is left alone. That differs from kSilent, which is itself a
  // change: it ends a sound.
  std::optional<std::uint16_t> speaker;  // the change the event makes, if any
  // The sounding tone is not counted, as it left the queue when it started.
  std::size_t waiting;                   // tones queued afterwards
};

constexpr std::uint16_t kSilent = TonePlayer::kSilent;

TEST(TonePlayer, EveryStateAndEvent) {
  // Seven setups times five events make 35 rows. The loop below runs just the rows written here,
  // so a new setup or event needs rows of its own.
  const Transition table[] = {
      // startTimer: only a stopped timer starts.
      {&kStopped, Event::startTimer, State::idle, std::nullopt, 0},
      {&kIdle, Event::startTimer, State::idle, std::nullopt, 0},
      {&kIdleLastTick, Event::startTimer, State::idle, std::nullopt, 0},
      {&kToneWaiting, Event::startTimer, State::playing, std::nullopt, 1},
      {&kMidTone, Event::startTimer, State::playing, std::nullopt, 0},
      {&kLastUnit, Event::startTimer, State::playing, std::nullopt, 0},
      {&kLastUnitQueued, Event::startTimer, State::playing, std::nullopt, 1},
      // append: a player that is not playing drops what it held and plays.
      {&kStopped, Event::append, State::playing, std::nullopt, 1},
      {&kIdle, Event::append, State::playing, std::nullopt, 1},
      {&kIdleLastTick, Event::append, State::playing, std::nullopt, 1},
      {&kToneWaiting, Event::append, State::playing, std::nullopt, 2},
      {&kMidTone, Event::append, State::playing, std::nullopt, 1},
      {&kLastUnit, Event::append, State::playing, std::nullopt, 1},
      {&kLastUnitQueued, Event::append, State::playing, std::nullopt, 2},
      // stop: always stopped and empty; silence only where something sounds.
      {&kStopped, Event::stop, State::stopped, std::nullopt, 0},
      {&kIdle, Event::stop, State::stopped, std::nullopt, 0},
      {&kIdleLastTick, Event::stop, State::stopped, std::nullopt, 0},
      {&kToneWaiting, Event::stop, State::stopped, std::nullopt, 0},
      {&kMidTone, Event::stop, State::stopped, kSilent, 0},
      {&kLastUnit, Event::stop, State::stopped, kSilent, 0},
      {&kLastUnitQueued, Event::stop, State::stopped, kSilent, 0},
      // A firing between ticks.
      {&kStopped, Event::fire, State::stopped, std::nullopt, 0},
      {&kIdle, Event::fire, State::idle, std::nullopt, 0},
      {&kIdleLastTick, Event::fire, State::idle, std::nullopt, 0},
      {&kToneWaiting, Event::fire, State::playing, 100, 0},
      {&kMidTone, Event::fire, State::playing, std::nullopt, 0},
      {&kLastUnit, Event::fire, State::idle, kSilent, 0},
      {&kLastUnitQueued, Event::fire, State::playing, 200, 0},
      // A firing on a tick: an idle player counts down and then stops.
      {&kStopped, Event::fireOnTick, State::stopped, std::nullopt, 0},
      {&kIdle, Event::fireOnTick, State::idle, std::nullopt, 0},
      {&kIdleLastTick, Event::fireOnTick, State::stopped, std::nullopt, 0},
      {&kToneWaiting, Event::fireOnTick, State::playing, 100, 0},
      {&kMidTone, Event::fireOnTick, State::playing, std::nullopt, 0},
      {&kLastUnit, Event::fireOnTick, State::idle, kSilent, 0},
      {&kLastUnitQueued, Event::fireOnTick, State::playing, 200, 0},
  };
  for (const Transition& t : table) {
    // Each row gets its own player, so no row depends on the order of the table.
    TonePlayer player;
    t.from->make(player);
    // Stays empty for startTimer and append; only stop and fire hand back a speaker change.
    std::optional<std::uint16_t> speaker;
    switch (t.event) {
      case Event::startTimer:
        player.startTimer();
        break;
      case Event::append:
        // Divisor 300 occurs in no setup, so it cannot be mistaken for a tone queued earlier.
        player.append({300, 1});
        break;
      case Event::stop:
        speaker = player.stop();
        break;
      case Event::fire:
        speaker = player.fire(false);
        break;
      case Event::fireOnTick:
        speaker = player.fire(true);
        break;
    }
    const std::string where = std::string(t.from->name) + " / " + eventName(t.event);
    EXPECT_EQ(player.state(), t.to) << where;
    EXPECT_EQ(speaker, t.speaker) << where;
    EXPECT_EQ(player.waiting(), t.waiting) << where;
  }
}

TEST(TonePlayer, AToneLastsItsUnitsAndAnIdlePlayerStopsAfterTwoTicks) {
  TonePlayer player;
  player.startTimer();
  player.append({500, 4});
  EXPECT_EQ(player.fire(false), std::optional<std::uint16_t>(500));
  // The firing that started the tone opened unit 1 of 4. These three open units 2 to 4 without
  // touching the speaker, and the fifth firing ends it.
  for (int unit = 1; unit < 4; ++unit) {
    EXPECT_EQ(player.fire(false), std::nullopt) << unit;
  }
  EXPECT_EQ(player.fire(false), std::optional<std::uint16_t>(kSilent));
  EXPECT_EQ(player.state(), State::idle);
  // The silencing firing was not on a tick, so both ticks of the countdown are still to come: the
  // first leaves the player idle, the second stops it.
  player.fire(true);
  EXPECT_EQ(player.state(), State::idle);
  player.fire(true);
  EXPECT_EQ(player.state(), State::stopped);
}

TEST(TonePlayer, ThirtyTwoTonesFillTheQueueAndPlayInTheOrderQueued) {
  TonePlayer player;
  player.startTimer();
  // Divisors 1 to 32 double as serial numbers, so the order of playing can be read from what the
  // speaker is told.
  for (std::uint16_t divisor = 1; divisor <= TonePlayer::kQueueEntries; ++divisor) {
    EXPECT_FALSE(player.queueFull()) << divisor;
    player.append({divisor, 1});
  }
  EXPECT_TRUE(player.queueFull());
  // Starting the first tone frees its entry at once, not when the tone ends. The player can thus
  // hold 33 tones: one sounding and 32 waiting.
  EXPECT_EQ(player.fire(false), std::optional<std::uint16_t>(1));
  EXPECT_FALSE(player.queueFull());
  player.append({33, 1});  // into the place the first one left
  EXPECT_TRUE(player.queueFull());
  // Each tone lasts one unit, so each firing ends one and starts the next. The late tone 33 must
  // come last, even though it took over a freed entry.
  for (std::uint16_t divisor = 2; divisor <= 33; ++divisor) {
    EXPECT_EQ(player.fire(false), std::optional<std::uint16_t>(divisor));
  }
  EXPECT_EQ(player.waiting(), 0U);
  EXPECT_EQ(player.fire(false), std::optional<std::uint16_t>(kSilent));
}

}  // namespace
}  // namespace attractor::services
