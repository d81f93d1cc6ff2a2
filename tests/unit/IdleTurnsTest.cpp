// Telling a wait for a key from work: every service the logic calls is
// noted by what it does, and a loop that only polls on a screen that does
// not change sleeps through its turns exactly where polling would have run.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/virtual/VirtualMachine.h"
#include "services/ProgramEnd.h"
#include "services/Services.h"
#include "tests/support/ServicesProbe.h"

namespace attractor::testing {
namespace {

using machine::VirtualMachine;
using services::Bearing;
using services::Real;
using services::Services;
using services::ServicesProbe;

void pressAt(VirtualMachine& vm, std::int64_t nanos, std::uint8_t makeCode) {
  vm.schedule(nanos, VirtualMachine::ActionKind::input, [makeCode](VirtualMachine& m) { m.pressKey(makeCode, {}); });
}

std::uint8_t makeOf(char c) {
  return machine::keyForCharacter(c)->makeCode;
}

// Every public call of the services, with what it must note: a call that
// acts makes its loop work (no skip of virtual time, no sleep), one that
// draws only counts towards the drawing that a title may repeat, and the
// few that pass without (the statement boundary, the poll, the logic's own
// time, what the logic waits in, a pure rounding) note nothing. A service
// that noted nothing where it acts would let `--speed max` skip a run.
TEST(IdleTurns, EveryServiceCallIsNotedByWhatItDoes) {
  struct Case {
    const char* call;
    std::optional<Bearing> bearing;  // nothing: it passes without
    std::function<void(Services&, VirtualMachine&)> setUp;
    std::function<void(Services&)> call_;
  };
  const auto none = [](Services&, VirtualMachine&) {};
  const auto graphics = [](Services& s, VirtualMachine&) { s.setScreenMode(12); };
  const Case cases[] = {
      {"startServices", Bearing::acts, none, [](Services& s) { s.startServices(); }},
      {"passStatementBoundaries", Bearing::acts, none, [](Services& s) { s.passStatementBoundaries(6); }},
      {"trapExitKey", Bearing::acts, none, [](Services& s) { s.trapExitKey(1, [] {}); }},
      {"armExitKey", Bearing::acts, none, [](Services& s) { s.armExitKey(1); }},
      {"clearScreen", Bearing::acts, none, [](Services& s) { s.clearScreen(); }},
      {"inputNumber", Bearing::acts,
       [](Services&, VirtualMachine& vm) {
         pressAt(vm, 1000, makeOf('5'));
         pressAt(vm, 2000, machine::code(machine::MakeCode::Enter));
       },
       [](Services& s) { EXPECT_EQ(s.inputNumber("n"), Real{5}); }},
      {"setScreenMode", Bearing::acts, none, [](Services& s) { s.setScreenMode(12); }},
      {"plotPoint", Bearing::acts, graphics, [](Services& s) { s.plotPoint(Real{3}, Real{4}, 9); }},
      {"plotPoint at a pixel", Bearing::acts, graphics,
       [](Services& s) {
         s.plotPoint(services::GraphicsScreen::Pixel{3, 4}, 9);
       }},
      {"pause", Bearing::acts, none, [](Services& s) { s.pause(Real{1} / Real{10}); }},
      {"tone", Bearing::acts, none, [](Services& s) { s.tone(440, Real{1}); }},
      {"drainTones", Bearing::acts, none, [](Services& s) { s.drainTones(); }},
      {"endProgram", Bearing::acts, none, [](Services& s) { s.endProgram(); }},
      {"clockSeconds", Bearing::acts, none, [](Services& s) { static_cast<void>(s.clockSeconds()); }},
      {"seedRandom", Bearing::acts, none, [](Services& s) { s.seedRandom(Real{7}); }},
      {"fatalError", Bearing::acts, none,
       [](Services& s) { s.fatalError(services::kErrorArgument, services::CallSite::here()); }},
      {"guardedAssign", Bearing::acts, none,
       [](Services& s) {
         Real target = 1;
         s.guardedAssign(target, [] { return Real{2}; });
       }},
      {"locate", Bearing::draws, none, [](Services& s) { s.locate(3, 4); }},
      {"setColour", Bearing::draws, none, [](Services& s) { s.setColour(12); }},
      {"setColour in graphics", Bearing::draws, graphics, [](Services& s) { s.setColour(12); }},
      {"setColour with background", Bearing::draws, none, [](Services& s) { s.setColour(12, 1); }},
      {"printText", Bearing::draws, none, [](Services& s) { s.printText("x"); }},
      {"newLine", Bearing::draws, none, [](Services& s) { s.newLine(); }},
      {"charOf", Bearing::draws, none, [](Services& s) { static_cast<void>(s.charOf(205)); }},
      {"roundToInt16", Bearing::draws, none, [](Services& s) { static_cast<void>(s.roundToInt16(Real{9})); }},
      {"randomUnit", Bearing::draws, none, [](Services& s) { static_cast<void>(s.randomUnit()); }},
      {"randomBrightColour", Bearing::draws, none, [](Services& s) { static_cast<void>(s.randomBrightColour()); }},
      {"checkExitKey", std::nullopt, none, [](Services& s) { s.checkExitKey(); }},
      {"readKey", std::nullopt, none, [](Services& s) { static_cast<void>(s.readKey()); }},
      {"awaitInput", std::nullopt, none, [](Services& s) { s.awaitInput(machine::InputState::viewMenu); }},
      {"logicNanos", std::nullopt, none, [](Services& s) { static_cast<void>(s.logicNanos()); }},
      {"floorOf", std::nullopt, none, [](Services&) { static_cast<void>(Services::floorOf(Real{3} / Real{2})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    VirtualMachine vm(0, 3'600'000'000'000);
    Services s(vm, services::kDefaultStatementNanos, nullptr);
    if (std::string(c.call) != "startServices") {
      s.startServices();
    }
    c.setUp(s, vm);
    const services::IdleTurns& turns = ServicesProbe::idleTurns(s);
    const std::uint64_t actsBefore = turns.noted(Bearing::acts);
    const std::uint64_t drawsBefore = turns.noted(Bearing::draws);
    try {
      c.call_(s);
    } catch (const services::ProgramEnd&) {
    }
    const std::uint64_t acts = turns.noted(Bearing::acts) - actsBefore;
    const std::uint64_t draws = turns.noted(Bearing::draws) - drawsBefore;
    if (!c.bearing) {
      EXPECT_EQ(acts + draws, 0U);
    } else if (*c.bearing == Bearing::acts) {
      EXPECT_GE(acts, 1U);
    } else {
      EXPECT_EQ(acts, 0U);
      EXPECT_GE(draws, 1U);
    }
  }
}

// Between the logic and the virtual machine: counts the waits handed to it.
class CountedWaits final : public machine::Machine {
 public:
  explicit CountedWaits(VirtualMachine& inner) : inner_(inner) {}
  machine::DisplayMemory& display() override { return inner_.display(); }
  void setEventSink(machine::MachineEvents* sink) override { inner_.setEventSink(sink); }
  [[nodiscard]] std::int64_t nowNanos() override { return inner_.nowNanos(); }
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return inner_.timeOfDayAtStartSeconds(); }
  void sleepUntil(std::int64_t nanos) override {
    ++waits_;
    inner_.sleepUntil(nanos);
  }
  void setSpeaker(const machine::SpeakerChange& change) override { inner_.setSpeaker(change); }
  [[nodiscard]] int waits() const { return waits_; }

 private:
  VirtualMachine& inner_;
  int waits_ = 0;
};

struct Outcome {
  std::string key;
  std::int64_t foundAtLogic = 0;  // the logic's time at the poll that read it
  std::int64_t machineNanos = 0;  // the machine's clock then
  std::int64_t trapAtLogic = -1;  // the logic's time where F1's handler ran
  int boundariesBeforeTrap = -1;  // statement boundaries passed by then
  int waits = 0;
};

// A menu's loop (poll, compare, compare) from the menu's start at 0.11 s
// until a key; `polling` adds a call in every turn that acts, which charges
// no time and so keeps the same pace, but makes every turn work.
Outcome menuLoop(std::int64_t statementNanos, const std::vector<std::pair<std::int64_t, char>>& presses, bool polling) {
  VirtualMachine vm(0, 3'600'000'000'000);
  CountedWaits machine(vm);
  Services s(machine, statementNanos, nullptr);
  s.startServices();
  Outcome outcome;
  int boundaries = 0;
  s.trapExitKey(1, [&] {
    outcome.trapAtLogic = s.logicNanos();
    outcome.boundariesBeforeTrap = boundaries;
  });
  s.armExitKey(1);
  for (const auto& [at, c] : presses) {
    pressAt(vm, at, c == '!' ? machine::code(machine::MakeCode::F1) : makeOf(c));
  }
  s.pause(Real{1} / Real{10});
  const int waitsBefore = machine.waits();
  Real work = 0;
  s.awaitInput(machine::InputState::viewMenu);
  for (;;) {
    s.checkExitKey();
    ++boundaries;
    outcome.key = s.readKey();
    s.checkExitKey();
    ++boundaries;
    if (polling) {
      s.guardedAssign(work, [&] { return work + 1; });
    }
    if (!outcome.key.empty()) {
      break;
    }
    s.checkExitKey();
    ++boundaries;
  }
  outcome.foundAtLogic = s.logicNanos();
  outcome.machineNanos = vm.nowNanos();
  outcome.waits = machine.waits() - waitsBefore;
  return outcome;
}

TEST(IdleTurns, AStillMenuSleepsThroughItsTurnsWherePollingWouldHaveRun) {
  struct Case {
    const char* what;
    std::int64_t statementNanos;
    std::vector<std::pair<std::int64_t, char>> presses;  // '!' is F1, trapped
  };
  const std::int64_t slice = services::kDefaultStatementNanos;
  const Case cases[] = {
      {"a key at an odd moment", slice, {{1'234'567'891, '2'}}},
      {"a key in the menu's first milliseconds", slice, {{115'050'000, '2'}}},
      {"a key after many sleeps", slice, {{7'000'000'003, '3'}}},
      {"F1 trapped, then a key", slice, {{612'345'678, '!'}, {1'500'000'000, '1'}}},
      {"three times as fast", slice / 3, {{987'654'321, '2'}}},
      {"a hundred times as fast", slice / 100, {{2'222'222'222, '2'}}},
      {"unpaced, on virtual time", services::kMaxSpeedStatementNanos, {{345'678'901, '2'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome polled = menuLoop(c.statementNanos, c.presses, true);
    const Outcome slept = menuLoop(c.statementNanos, c.presses, false);
    EXPECT_EQ(slept.key, polled.key);
    EXPECT_EQ(slept.foundAtLogic, polled.foundAtLogic);
    EXPECT_EQ(slept.machineNanos, polled.machineNanos);
    EXPECT_EQ(slept.trapAtLogic, polled.trapAtLogic);
    // The boundaries before the trap differ by the turns slept through:
    // the handler runs at the same statement of a turn.
    if (polled.boundariesBeforeTrap >= 0) {
      EXPECT_EQ(slept.boundariesBeforeTrap % 3, polled.boundariesBeforeTrap % 3);
    }
    // About twenty waits a second of the menu, where polling takes one
    // each millisecond (or each 4096 statements).
    const double seconds = static_cast<double>(polled.machineNanos) / 1e9;
    EXPECT_LE(slept.waits, static_cast<int>(seconds * 21) + 4) << "polled: " << polled.waits;
    EXPECT_GT(polled.waits, slept.waits);
  }
}

// A title's loop draws in every turn: it may skip on a machine that skips
// idle waits, but never sleeps, since its picture changes on every poll.
TEST(IdleTurns, ALoopThatDrawsDoesNotSleep) {
  VirtualMachine vm(0, 3'600'000'000'000);
  CountedWaits machine(vm);
  Services s(machine, services::kDefaultStatementNanos, nullptr);
  s.startServices();
  pressAt(vm, 500'000'000, makeOf('1'));
  std::string key;
  while (key.empty()) {
    s.checkExitKey();
    s.locate(4, 9);
    s.checkExitKey();
    s.printText(s.charOf(205));
    s.checkExitKey();
    key = s.readKey();
  }
  EXPECT_EQ(key, "1");
  EXPECT_GE(machine.waits(), 400);  // the pace's, one a millisecond
}

}  // namespace
}  // namespace attractor::testing
