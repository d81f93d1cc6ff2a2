// The exit-key trap's decisions as a table: every situation it can be in,
// every event, and the flags afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "services/text/ExitKeyTrap.h"

namespace attractor::services {
namespace {

constexpr std::uint8_t kMakeF1 = 59;
constexpr std::uint8_t kMakeF2 = 60;

struct Setup {
  const char* name;
  std::function<void(ExitKeyTrap&)> make;
};

void registerF1(ExitKeyTrap& t) {
  t.registerHandler(1, [] {});
}

const Setup kEmpty{"empty", [](ExitKeyTrap&) {}};
const Setup kRegistered{"registered", registerF1};
const Setup kArmedWithoutHandler{"armed, no handler", [](ExitKeyTrap& t) { t.arm(1); }};
const Setup kArmed{"armed", [](ExitKeyTrap& t) {
                     registerF1(t);
                     t.arm(1);
                   }};
const Setup kPending{"pending", [](ExitKeyTrap& t) {
                       kArmed.make(t);
                       t.takesPress(kMakeF1);
                     }};
const Setup kRunning{"running", [](ExitKeyTrap& t) {
                       kPending.make(t);
                       t.beginRun();
                     }};
const Setup kRunningPending{"running, F1 again", [](ExitKeyTrap& t) {
                              kRunning.make(t);
                              t.takesPress(kMakeF1);
                            }};

enum class Event { pressF1, pressF2, beginRun, endRun, arm };

const char* eventName(Event e) {
  switch (e) {
    case Event::pressF1:
      return "F1";
    case Event::pressF2:
      return "F2";
    case Event::beginRun:
      return "beginRun";
    case Event::endRun:
      return "endRun";
    case Event::arm:
      return "arm";
  }
  return "?";
}

struct Transition {
  const Setup* from;
  Event event;
  bool result;  // the press was taken, or the handler is to run
  bool armed;
  bool pending;
  bool running;
};

TEST(ExitKeyTrap, EveryStateAndEvent) {
  const Transition table[] = {
      // Not armed and not running: F1 is an ordinary key.
      {&kEmpty, Event::pressF1, false, false, false, false},
      {&kEmpty, Event::beginRun, false, false, false, false},
      {&kEmpty, Event::arm, false, true, false, false},
      {&kRegistered, Event::pressF1, false, false, false, false},
      {&kRegistered, Event::beginRun, false, false, false, false},
      {&kRegistered, Event::arm, false, true, false, false},
      // Armed: F1 (only F1) is taken and waits; nothing runs without a handler.
      {&kArmedWithoutHandler, Event::pressF1, true, true, true, false},
      {&kArmedWithoutHandler, Event::beginRun, false, true, false, false},
      {&kArmed, Event::pressF1, true, true, true, false},
      {&kArmed, Event::pressF2, false, true, false, false},
      {&kArmed, Event::beginRun, false, true, false, false},
      {&kArmed, Event::arm, false, true, false, false},
      // Pending: the next boundary runs the handler, disarmed while it runs.
      {&kPending, Event::pressF1, true, true, true, false},
      {&kPending, Event::pressF2, false, true, true, false},
      {&kPending, Event::beginRun, true, false, false, true},
      {&kPending, Event::arm, false, true, true, false},
      // Running: F1 is still taken and kept, but nothing runs until the
      // handler returns and the trap is armed again.
      {&kRunning, Event::pressF1, true, false, true, true},
      {&kRunning, Event::pressF2, false, false, false, true},
      {&kRunning, Event::beginRun, false, false, false, true},
      {&kRunning, Event::endRun, false, true, false, false},
      {&kRunningPending, Event::beginRun, false, false, true, true},
      {&kRunningPending, Event::endRun, false, true, true, false},
  };
  for (const Transition& t : table) {
    ExitKeyTrap trap;
    t.from->make(trap);
    bool result = false;
    switch (t.event) {
      case Event::pressF1:
        result = trap.takesPress(kMakeF1);
        break;
      case Event::pressF2:
        result = trap.takesPress(kMakeF2);
        break;
      case Event::beginRun:
        result = trap.beginRun() != nullptr;
        break;
      case Event::endRun:
        trap.endRun();
        break;
      case Event::arm:
        trap.arm(1);
        break;
    }
    const std::string where = std::string(t.from->name) + " / " + eventName(t.event);
    EXPECT_EQ(result, t.result) << where;
    EXPECT_EQ(trap.armed(), t.armed) << where;
    EXPECT_EQ(trap.pending(), t.pending) << where;
    EXPECT_EQ(trap.running(), t.running) << where;
  }
}

TEST(ExitKeyTrap, TrapKeyNumbersAndTheirKeys) {
  EXPECT_EQ(ExitKeyTrap::makeCodeForTrapKey(1), kMakeF1);
  EXPECT_EQ(ExitKeyTrap::makeCodeForTrapKey(10), 68);
  EXPECT_EQ(ExitKeyTrap::makeCodeForTrapKey(11), 72);  // cursor up
  EXPECT_EQ(ExitKeyTrap::makeCodeForTrapKey(14), 80);  // cursor down
  EXPECT_EQ(ExitKeyTrap::makeCodeForTrapKey(30), 87);  // F11
  EXPECT_EQ(ExitKeyTrap::makeCodeForTrapKey(31), 88);  // F12
  EXPECT_EQ(ExitKeyTrap::makeCodeForTrapKey(15), std::nullopt);
}

}  // namespace
}  // namespace attractor::services
