// The exit-key trap's decisions as a table: every situation it can be in,
// every event, and the flags afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "services/text/ExitKeyTrap.h"

namespace attractor::services {
namespace {

using machine::code;
using machine::MakeCode;

constexpr std::uint8_t kMakeF1 = code(MakeCode::F1);
const machine::KeyPress kF1 = machine::pcKeyPress(kMakeF1, {});
const machine::KeyPress kF2 = machine::pcKeyPress(code(MakeCode::F2), {});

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
                       t.takesPress(kF1);
                     }};
const Setup kRunning{"running", [](ExitKeyTrap& t) {
                       kPending.make(t);
                       t.beginRun();
                     }};
const Setup kRunningPending{"running, F1 again", [](ExitKeyTrap& t) {
                              kRunning.make(t);
                              t.takesPress(kF1);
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
        result = trap.takesPress(kF1);
        break;
      case Event::pressF2:
        result = trap.takesPress(kF2);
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

// A cursor key's trap takes the cursor key, and the keypad's key at its
// place only where that means the cursor (Num Lock off, or Shift with it
// on); typing a digit there is no cursor key.
TEST(ExitKeyTrap, ACursorKeysTrapIsNotTheKeypadsDigit) {
  struct Case {
    const char* what;
    machine::HostKeyEvent event;
    bool taken;
  };
  const machine::Modifiers none;
  const machine::Modifiers shift{true, false, false};
  const std::uint8_t up = code(MakeCode::Up);
  for (const Case& c : {
           Case{"the cursor key", machine::HostKeyEvent{up, false, none, true, false, 0, 0}, true},
           Case{"the cursor key with Shift", machine::HostKeyEvent{up, false, shift, true, false, 0, 0}, true},
           Case{"Keypad 8, Num Lock off", machine::usLayoutEvent(up, true, none, false, false), true},
           Case{"Keypad 8, Num Lock on", machine::usLayoutEvent(up, true, none, true, false), false},
           Case{"Keypad 8, Num Lock on, Shift", machine::usLayoutEvent(up, true, shift, true, false), true},
           Case{"Keypad 2, Num Lock off: another key",
                machine::usLayoutEvent(code(MakeCode::Down), true, none, false, false), false},
       }) {
    ExitKeyTrap trap;
    trap.registerHandler(11, [] {});
    trap.arm(11);
    EXPECT_EQ(trap.takesPress(machine::pcKeyPressFor(c.event)), c.taken) << c.what;
    EXPECT_EQ(trap.pending(), c.taken) << c.what;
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
