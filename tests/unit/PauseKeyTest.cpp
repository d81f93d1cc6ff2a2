// The Pause key on the virtual machine: the logic stops where it is until
// the next key, which the pause takes; modifiers and locks pressed meanwhile
// do not end it; the exit key and Break are still taken by the interception;
// the clock and the tone player go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "machine/virtual/VirtualMachine.h"
#include "services/Services.h"

namespace attractor::testing {

using services::Real;
namespace {

using machine::Modifiers;
using machine::PressOutcome;

constexpr std::int64_t kMs = 1'000'000;
constexpr std::uint8_t kMakeA = machine::code(machine::MakeCode::A);
constexpr std::uint8_t kMakeB = machine::code(machine::MakeCode::B);
constexpr std::uint8_t kMakeEsc = machine::code(machine::MakeCode::Escape);

struct TimedPress {
  std::int64_t atMs;
  std::uint8_t makeCode;
  Modifiers modifiers;
  PressOutcome outcome;  // what the interception made of it
};

// Started services on a fresh virtual machine, with a logic of one-tick
// statements.
struct Session {
  Session() : s(vm, services::kDefaultStatementNanos, &errors) { s.startServices(); }

  // Runs statements of one tick each (a check, then a one-tick pause) until
  // `untilMs`, pressing the keys at their times; returns the machine time of
  // every statement.
  std::vector<std::int64_t> runStatements(const std::vector<TimedPress>& presses, std::int64_t untilMs) {
    for (const TimedPress& p : presses) {
      vm.schedule(p.atMs * kMs, machine::VirtualMachine::ActionKind::input,
                  [this, p](machine::VirtualMachine& m) { outcomes.push_back(m.pressKey(p.makeCode, p.modifiers)); });
    }
    std::vector<std::int64_t> times;
    const Real oneTick = services::fromDouble(0.06);
    while (vm.nowNanos() < untilMs * kMs) {
      s.checkExitKey();
      times.push_back(vm.nowNanos());
      s.pause(oneTick);
    }
    return times;
  }

  machine::VirtualMachine vm{0, 3'600'000'000'000};
  std::ostringstream errors;
  services::Services s;
  std::vector<PressOutcome> outcomes;
};

// The longest stretch without a statement, as (start, end) in ms.
std::pair<std::int64_t, std::int64_t> longestGap(const std::vector<std::int64_t>& times) {
  std::pair<std::int64_t, std::int64_t> gap{0, 0};
  for (std::size_t i = 1; i < times.size(); ++i) {
    if (times[i] - times[i - 1] > (gap.second - gap.first) * kMs) {
      gap = {times[i - 1] / kMs, times[i] / kMs};
    }
  }
  return gap;
}

TEST(PauseKey, HoldsTheLogicUntilTheNextKeyWhichItTakes) {
  const Modifiers none{};
  const Modifiers shift{true, false, false};
  const Modifiers ctrl{false, true, false};
  struct Case {
    const char* what;
    std::vector<TimedPress> presses;
    std::int64_t heldFromMs;  // 0: the logic is never held
    std::int64_t heldToMs;
    std::string queuedAfter;  // what readKey then finds
  };
  const std::vector<Case> cases = {
      {"a letter ends the pause and is taken",
       {{200, machine::code(machine::MakeCode::Pause), none, PressOutcome::held},
        {700, kMakeA, none, PressOutcome::resumed}},
       200,
       700,
       ""},
      {"Shift, Ctrl, Num Lock and Caps Lock do not end it",
       {{200, machine::code(machine::MakeCode::Pause), none, PressOutcome::held},
        {300, machine::code(machine::MakeCode::LeftShift), shift, PressOutcome::ignored},
        {350, machine::code(machine::MakeCode::Ctrl), ctrl, PressOutcome::ignored},
        {400, machine::code(machine::MakeCode::NumLock), none, PressOutcome::ignored},
        {450, machine::code(machine::MakeCode::CapsLock), none, PressOutcome::ignored},
        {700, kMakeEsc, none, PressOutcome::resumed}},
       200,
       700,
       ""},
      {"Pause again keeps it",
       {{200, machine::code(machine::MakeCode::Pause), none, PressOutcome::held},
        {400, machine::code(machine::MakeCode::Pause), shift, PressOutcome::held},
        {700, kMakeA, none, PressOutcome::resumed}},
       200,
       700,
       ""},
      {"the key after the one that ended it is queued",
       {{200, machine::code(machine::MakeCode::Pause), none, PressOutcome::held},
        {700, kMakeA, none, PressOutcome::resumed},
        {800, kMakeB, none, PressOutcome::queued}},
       200,
       700,
       "b"},
      {"a key before the pause stays queued",
       {{100, kMakeB, none, PressOutcome::queued},
        {200, machine::code(machine::MakeCode::Pause), none, PressOutcome::held},
        {700, kMakeA, none, PressOutcome::resumed}},
       200,
       700,
       "b"},
      {"Ctrl with the key is Break, not a pause",
       {{200, machine::code(machine::MakeCode::Break), ctrl, PressOutcome::breakRequested}},
       0,
       0,
       ""},
  };
  for (const Case& c : cases) {
    Session session;
    const auto times = session.runStatements(c.presses, 1200);
    std::vector<PressOutcome> expected;
    for (const TimedPress& p : c.presses) {
      expected.push_back(p.outcome);
    }
    EXPECT_EQ(session.outcomes, expected) << c.what;
    const auto [from, to] = longestGap(times);
    if (c.heldFromMs == 0) {
      EXPECT_LE(to - from, 60) << c.what << ": held from " << from << " to " << to << " ms";
    } else {
      // The statement before the pause ran within a tick of it; the next
      // one runs as the key arrives.
      EXPECT_GE(from, c.heldFromMs - 60) << c.what;
      EXPECT_LE(from, c.heldFromMs) << c.what;
      EXPECT_EQ(to, c.heldToMs) << c.what;
    }
    EXPECT_EQ(session.s.readKey(), c.queuedAfter) << c.what;
  }
}

TEST(PauseKey, TheExitKeyPressedWhileHeldRunsOnceThePauseEnds) {
  Session session;
  std::vector<std::int64_t> ranAt;
  session.s.trapExitKey(1, [&] { ranAt.push_back(session.vm.nowNanos() / kMs); });
  session.s.armExitKey(1);
  const Modifiers none{};
  session.runStatements({{200, machine::code(machine::MakeCode::Pause), none, PressOutcome::held},
                         {400, machine::code(machine::MakeCode::F1), none, PressOutcome::trapped},
                         {700, kMakeA, none, PressOutcome::resumed}},
                        1000);
  EXPECT_EQ(ranAt, std::vector<std::int64_t>{700});
}

TEST(PauseKey, TheClockAndTheQueuedTonesGoOn) {
  Session session;
  services::Services& s_ = session.s;
  machine::VirtualMachine& vm_ = session.vm;
  // Five tones of two ticks each (about 110 ms), then Pause at once: the
  // tones queued before it sound one after the other while the logic is
  // held, and the speaker falls silent after the last.
  for (const std::int16_t hz :
       {std::int16_t{440}, std::int16_t{550}, std::int16_t{660}, std::int16_t{770}, std::int16_t{880}}) {
    s_.tone(hz, services::fromInt16(2));
  }
  const Real clockBefore = s_.clockSeconds();
  const std::int64_t pausedAt = vm_.nowNanos() / kMs + 1;
  const auto times = session.runStatements({{pausedAt, machine::code(machine::MakeCode::Pause), {}, PressOutcome::held},
                                            {pausedAt + 1000, kMakeA, {}, PressOutcome::resumed}},
                                           pausedAt + 1200);
  const auto [from, to] = longestGap(times);
  EXPECT_EQ(to, pausedAt + 1000);
  std::vector<std::uint16_t> heardWhileHeld;
  for (const machine::SpeakerChange& change : vm_.speakerLog()) {
    if (change.atNanos > pausedAt * kMs && change.atNanos < to * kMs) {
      if (heardWhileHeld.empty() || heardWhileHeld.back() != change.divisor) {
        heardWhileHeld.push_back(change.divisor);
      }
    }
  }
  const std::vector<std::uint16_t> expected = {1193182 / 440, 1193182 / 550, 1193182 / 660,
                                               1193182 / 770, 1193182 / 880, 0};
  EXPECT_EQ(heardWhileHeld, expected);
  // The clock counted the time held.
  EXPECT_GE(s_.clockSeconds() - clockBefore, services::fromInt16(1));
}

}  // namespace
}  // namespace attractor::testing
