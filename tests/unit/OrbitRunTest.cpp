// The orbit run on the virtual machine: the pixels of whole passes against
// trajectories and projections computed here independently, and the key
// rules as a table of scripted cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "machine/sound/PcTimer.h"
#include "machine/sound/SpeakerRecording.h"
#include "machine/virtual/VirtualMachine.h"
#include "orbit/OrbitRun.h"
#include "orbit/StepTones.h"
#include "services/ProgramEnd.h"
#include "services/Services.h"
#include "services/time/TickClock.h"
#include "tests/support/ExactDecimal.h"
#include "tests/support/ServicesProbe.h"

namespace attractor::testing {

using namespace attractor::testing::literals;
namespace {

using orbit::SoundSetting;
using orbit::ViewPlane;
using services::Real;

constexpr std::uint8_t kEsc = 1, kS = 31, kF = 33, kQ = 16, kF1 = 59;
constexpr int kPassSteps = 10001;

struct Params {
  Real sigma, rho, beta;
};
const Params kSuggested{10, 28, 2.7_real};

using Pixel = std::pair<int, int>;

// The step and projections, written out here from the formulas.
struct Trajectory {
  Real x = 3.141593, y = 3.141593, z = 3.141593;
  Params p;
  void step(Real h) {
    x = h * ((y - x) * p.sigma) + x;
    y = h * ((x * p.rho - y) - z * x) + y;
    z = h * (y * x - z * p.beta) + z;
  }
  [[nodiscard]] std::optional<Pixel> pixel(ViewPlane view) const {
    Real sx = 0;
    Real sy = 0;
    switch (view) {
      case ViewPlane::xy:
        sx = 15 * x + 325, sy = 250 - 8 * y;
        break;
      case ViewPlane::xz:
        sx = 15 * x + 325, sy = 475 - 10 * z;
        break;
      case ViewPlane::yz:
        sx = 10 * y + 325, sy = 400 - 7 * z;
        break;
    }
    const auto px = services::roundedToInt16(sx);
    const auto py = services::roundedToInt16(sy);
    if (!px || !py || *px < 0 || *px > 639 || *py < 0 || *py > 479) {
      return std::nullopt;
    }
    return Pixel{*px, *py};
  }
};

// The pixels both trajectories light in the given number of steps.
std::set<Pixel> passPixels(Trajectory& a, Trajectory& b, ViewPlane view, int steps) {
  std::set<Pixel> lit;
  for (int i = 0; i < steps; ++i) {
    a.step(0.001F);
    b.step(0.001F);
    for (const Trajectory* t : {&a, &b}) {
      if (const auto p = t->pixel(view)) {
        lit.insert(*p);
      }
    }
  }
  return lit;
}

std::set<Pixel> litPixels(const machine::DisplayMemory& display) {
  std::set<Pixel> lit;
  for (int y = 0; y < machine::kPlaneHeight; ++y) {
    for (int x = 0; x < machine::kPlaneWidth; ++x) {
      if (display.pixel(x, y) != 0) {
        lit.emplace(x, y);
      }
    }
  }
  return lit;
}

struct Stop {};  // thrown by a scheduled action to leave the endless run

class OrbitRunTest : public ::testing::Test {
 protected:
  explicit OrbitRunTest(bool clearEachPass = true) : clearEachPass_(clearEachPass) {}

  void SetUp() override {
    s_.startServices();
    s_.setScreenMode(12);
    s_.setColour(0, 0);
  }
  void setParams(const Params& a, const Params& b) {
    pair_.orbiterA.params = {a.sigma, a.rho, a.beta};
    pair_.orbiterB.params = {b.sigma, b.rho, b.beta};
  }
  void at(double seconds, std::function<void(machine::VirtualMachine&)> action,
          machine::VirtualMachine::ActionKind kind = machine::VirtualMachine::ActionKind::input) {
    vm_.schedule(static_cast<std::int64_t>(seconds * 1e9), kind, std::move(action));
  }
  void pressAt(double seconds, std::initializer_list<std::uint8_t> keys, machine::Modifiers mods = {}) {
    std::vector<std::uint8_t> codes(keys);
    at(seconds, [codes, mods](machine::VirtualMachine& m) {
      for (const auto code : codes) {
        m.pressKey(code, mods);
      }
    });
  }
  // Keeps Escape waiting for a while, so the pass start within it ends the
  // run; once it is over, what is left of it is taken out of the queue.
  void escapeFrom(double seconds, double until) {
    for (double t = seconds; t < until; t += 0.0001) {
      pressAt(t, {kEsc, kEsc, kEsc});
    }
    escapeUntil_ = static_cast<std::int64_t>(until * 1e9);
  }
  void forgetEscapes() {
    vm_.sleepUntil(std::max(vm_.nowNanos(), escapeUntil_));
    while (!s_.readKey().empty()) {
    }
  }
  std::int64_t escapeUntil_ = 0;
  // Runs until the run returns (true) or a scheduled Stop.
  bool run(ViewPlane view, SoundSetting sound = SoundSetting::off) {
    try {
      run_.runOrbits(view, sound);
      return true;
    } catch (const Stop&) {
      return false;
    }
  }
  void stopAt(double seconds) {
    at(seconds, [](machine::VirtualMachine&) { throw Stop{}; });
  }
  std::uint8_t passColour() const { return static_cast<std::uint8_t>(run_.variables().passColour); }

  bool clearEachPass_;
  machine::VirtualMachine vm_{0, std::int64_t{100'000} * 1'000'000'000};
  services::Services s_{vm_, services::kDefaultStatementNanos, nullptr};
  orbit::OrbiterPair pair_;
  orbit::OrbitRun run_{s_, pair_, clearEachPass_};
};

class LayersRunTest : public OrbitRunTest {
 protected:
  LayersRunTest() : OrbitRunTest(false) {}
};

TEST_F(LayersRunTest, OnePassInEachViewDrawsTheProjectedTrajectories) {
  for (const ViewPlane view : {ViewPlane::xy, ViewPlane::xz, ViewPlane::yz}) {
    forgetEscapes();
    s_.clearScreen();
    setParams(kSuggested, {10, 28.5_real, 2.7_real});
    const double start = static_cast<double>(vm_.nowNanos()) / 1e9;
    escapeFrom(start + 1.9, start + 2.1);
    ASSERT_TRUE(run(view));
    Trajectory a{.p = kSuggested};
    Trajectory b{.p = {10, 28.5_real, 2.7_real}};
    const auto expected = passPixels(a, b, view, kPassSteps);
    const auto lit = litPixels(vm_.display());
    EXPECT_EQ(lit, expected) << static_cast<int>(view);
    // One colour for both orbiters: the pass's.
    for (const auto& [x, y] : lit) {
      ASSERT_EQ(vm_.display().pixel(x, y), passColour());
    }
    EXPECT_GE(passColour(), 9);
    EXPECT_LE(passColour(), 15);
    // The trajectories went off the screen at times (XZ: z above 47.5), and
    // the run went on.
    EXPECT_EQ(pair_.orbiterA.x, a.x);
    EXPECT_EQ(pair_.orbiterB.z, b.z);
  }
}

TEST_F(LayersRunTest, TheSecondPassContinuesAndPilesUpAndASecondRunStartsAfresh) {
  setParams(kSuggested, kSuggested);
  escapeFrom(3.9, 4.1);  // read at the start of the third pass
  ASSERT_TRUE(run(ViewPlane::xz));
  Trajectory a{.p = kSuggested};
  Trajectory b{.p = kSuggested};
  const auto first = passPixels(a, b, ViewPlane::xz, kPassSteps);
  const auto second = passPixels(a, b, ViewPlane::xz, kPassSteps);
  std::set<Pixel> both = first;
  both.insert(second.begin(), second.end());
  EXPECT_EQ(litPixels(vm_.display()), both);
  for (const auto& [x, y] : second) {
    ASSERT_EQ(vm_.display().pixel(x, y), passColour());  // the later pass draws over
  }
  EXPECT_EQ(pair_.orbiterA.z, a.z);

  // A second run: from the start point again, with the start pause.
  forgetEscapes();
  const double start = static_cast<double>(vm_.nowNanos()) / 1e9;
  s_.clearScreen();
  escapeFrom(start + 1.9, start + 2.1);
  ASSERT_TRUE(run(ViewPlane::xz));
  EXPECT_EQ(litPixels(vm_.display()), first);
}

TEST_F(OrbitRunTest, OnlyTheCurrentPassIsOnTheScreen) {
  setParams(kSuggested, kSuggested);
  stopAt(3.0);  // in the middle of the second pass
  ASSERT_FALSE(run(ViewPlane::xy));
  Trajectory a{.p = kSuggested};
  Trajectory b{.p = kSuggested};
  const auto first = passPixels(a, b, ViewPlane::xy, kPassSteps);
  const auto second = passPixels(a, b, ViewPlane::xy, kPassSteps);
  const auto lit = litPixels(vm_.display());
  EXPECT_FALSE(lit.empty());
  // The first pass drew where the second does not go; none of that is left.
  const auto onlyFromTheFirst =
      std::count_if(first.begin(), first.end(), [&](const Pixel& p) { return !second.contains(p); });
  EXPECT_GT(onlyFromTheFirst, 100);
  for (const Pixel& p : lit) {
    ASSERT_TRUE(second.contains(p));
  }
  EXPECT_EQ(run_.variables().stepCount, services::floorOf(run_.variables().stepCount));
}

TEST_F(OrbitRunTest, EscapeWaitingAtAPassStartEndsTheRunAfterTheClear) {
  setParams(kSuggested, kSuggested);
  escapeFrom(1.9, 2.1);
  ASSERT_TRUE(run(ViewPlane::xy));
  EXPECT_TRUE(litPixels(vm_.display()).empty());
  EXPECT_LT(vm_.nowNanos(), 2'200'000'000);  // at the end of the first pass
}

TEST_F(LayersRunTest, EscapeWaitingAtAPassStartLeavesTheDrawing) {
  setParams(kSuggested, kSuggested);
  escapeFrom(1.9, 2.1);
  ASSERT_TRUE(run(ViewPlane::xy));
  EXPECT_FALSE(litPixels(vm_.display()).empty());
}

TEST_F(OrbitRunTest, EscapeInMidPassIsDropped) {
  setParams(kSuggested, kSuggested);
  for (double t = 0.3; t < 1.8; t += 0.05) {
    pressAt(t, {kEsc});
  }
  stopAt(2.5);
  EXPECT_FALSE(run(ViewPlane::xy));  // still running, in the second pass
}

TEST_F(OrbitRunTest, KeyRules) {
  const Real d = orbit::kStepDelayChange;
  const Real fiveUp = orbit::kStartStepDelay + d + d + d + d + d;
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> presses;  // groups pressed together, once the pause is a tick
    bool shift;
    Real expected;
  };
  const std::vector<Case> cases = {
      {"nothing more", {}, false, fiveUp},
      {"a single s is counted", {{kS}}, false, fiveUp + d},
      {"a single f is dropped", {{kF}}, false, fiveUp},
      {"f as the second of two waiting keys is counted", {{kQ, kF}}, false, fiveUp - d},
      {"s as the second of two waiting keys is dropped", {{kQ, kS}}, false, fiveUp},
      {"S is not s", {{kS}}, true, fiveUp},
      {"F is not f", {{kQ, kF}}, true, fiveUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine::VirtualMachine vm(0, std::int64_t{100'000} * 1'000'000'000);
    services::Services s(vm, services::kDefaultStatementNanos, nullptr);
    s.startServices();
    s.setScreenMode(12);
    orbit::OrbiterPair pair;
    pair.orbiterA.params = pair.orbiterB.params = {10, 28, 2.7_real};
    orbit::OrbitRun run(s, pair, true);
    auto press = [&vm](double t, std::vector<std::uint8_t> keys, bool shift) {
      vm.schedule(static_cast<std::int64_t>(t * 1e9), machine::VirtualMachine::ActionKind::input,
                  [keys, shift](machine::VirtualMachine& m) {
                    for (const auto k : keys) {
                      m.pressKey(k, machine::Modifiers{shift, false, false});
                    }
                  });
    };
    // Two s pressed together always count once, whichever poll comes next.
    for (int i = 0; i < 5; ++i) {
      press(0.2 + 0.1 * i, {kS, kS}, false);
    }
    // From then on each step waits a tick, so keys land in the pause.
    double t = 5.0;
    for (const auto& group : c.presses) {
      press(t, group, c.shift);
      t += 1.0;
    }
    services::TickClock clock(vm);
    std::int64_t ticksAtFour = 0;
    double stepsAtFour = 0;
    vm.schedule(static_cast<std::int64_t>(4e9), machine::VirtualMachine::ActionKind::observation,
                [&](machine::VirtualMachine&) {
                  ticksAtFour = clock.ticksSinceMidnight();
                  stepsAtFour = static_cast<double>(run.variables().stepCount);
                });
    std::int64_t ticksAtStop = 0;
    double stepsAtStop = 0;
    vm.schedule(static_cast<std::int64_t>(10e9), machine::VirtualMachine::ActionKind::input,
                [&](machine::VirtualMachine&) {
                  ticksAtStop = clock.ticksSinceMidnight();
                  stepsAtStop = static_cast<double>(run.variables().stepCount);
                  throw Stop{};
                });
    try {
      run.runOrbits(ViewPlane::xy, SoundSetting::off);
      ADD_FAILURE() << "the run ended";
    } catch (const Stop&) {
    }
    EXPECT_EQ(run.variables().stepDelay, c.expected);
    // One tick a step, within the first pass, from the fifth pair of s on
    // (four net presses wait no tick).
    if (c.expected >= fiveUp) {
      EXPECT_NEAR(stepsAtStop - stepsAtFour, static_cast<double>(ticksAtStop - ticksAtFour), 1.0);
    } else {
      EXPECT_GT(stepsAtStop - stepsAtFour, 1000.0);
    }
  }
}

TEST_F(OrbitRunTest, ManyFHoldTheDelayAtZero) {
  setParams(kSuggested, kSuggested);
  // Two f together always count once: 400 net presses, far past zero.
  for (int i = 0; i < 400; ++i) {
    pressAt(0.1 + 0.002 * i, {kF, kF});
  }
  stopAt(1.5);
  ASSERT_FALSE(run(ViewPlane::xy));
  EXPECT_EQ(run_.variables().stepDelay, 0);
  // And s counts up from zero again.
  pressAt(1.6, {kS, kS});
  stopAt(1.7);
  ASSERT_FALSE(run(ViewPlane::xy));  // a new run: from 0.027 again
  EXPECT_EQ(run_.variables().stepDelay, orbit::kStartStepDelay + orbit::kStepDelayChange);
}

TEST_F(LayersRunTest, AnOverflowSkipsExactlyTheNextPointAndTheRunGoesOn) {
  // orbiterB's y overflows at every step (x rho is beyond the range): the
  // pending error skips orbiterA's point of that step; orbiterB's point,
  // plotted after, is drawn.
  const Params huge{10, 1e4932_real, 2.7_real};
  setParams(kSuggested, huge);
  escapeFrom(1.9, 2.1);
  ASSERT_TRUE(run(ViewPlane::xz));
  Trajectory a{.p = kSuggested};
  std::set<Pixel> fromA;
  Trajectory b{.p = huge};
  std::set<Pixel> fromB;
  for (int i = 0; i < kPassSteps; ++i) {
    a.step(0.001F);
    // b's y keeps its value whenever its update overflows; z then uses it.
    const Real oldY = b.y;
    const Real oldZ = b.z;
    b.step(0.001F);
    if (!services::isFinite(b.y)) {
      b.y = oldY;
      b.z = 0.001F * (b.y * b.x - oldZ * b.p.beta) + oldZ;
    }
    if (const auto p = b.pixel(ViewPlane::xz)) {
      fromB.insert(*p);
    }
  }
  EXPECT_EQ(litPixels(vm_.display()), fromB);
  EXPECT_EQ(services::ServicesProbe::pendingArithmeticFault(s_), services::ArithmeticFaults::kNone);
}

TEST_F(OrbitRunTest, DivergingPathsLeaveTheScreenAndTheRunGoesOn) {
  setParams(kSuggested, {10, 1e6_real, 2.7_real});
  stopAt(4.5);  // into the third pass
  ASSERT_FALSE(run(ViewPlane::xy));
  EXPECT_GT(std::fabs(static_cast<double>(pair_.orbiterB.x)), 1e6);
  EXPECT_TRUE(services::isFinite(pair_.orbiterA.x));
}

}  // namespace
}  // namespace attractor::testing

namespace attractor::testing {
namespace {

std::vector<machine::SoundedTone> toneLog(machine::VirtualMachine& vm) {
  const services::TickClock clock(vm);
  return machine::soundedTones(vm.speakerLog(), 0, clock.unitAt(vm.nowNanos()));
}

TEST_F(OrbitRunTest, SoundOnStepsSoundBothOrbitersInTurn) {
  setParams({10, 28, 2.5_real}, {10, 28, 2.5_real});
  stopAt(1.0);
  ASSERT_FALSE(run(ViewPlane::xy, SoundSetting::on));
  const auto tones = toneLog(vm_);
  ASSERT_GE(tones.size(), 10U);
  // The first five positions of a sound-off run with 10, 28, 2.5 for both orbiters.
  const int expectedHz[] = {542, 551, 562, 573, 587};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(tones[2 * i].divisor, 1193182 / expectedHz[i]) << i;
    EXPECT_EQ(tones[2 * i + 1].divisor, 1193182 / expectedHz[i]) << i;
  }
  for (std::size_t i = 0; i + 1 < tones.size(); ++i) {  // the last is cut off by the stop
    ASSERT_EQ(tones[i].lengthUnits, 6) << i;            // 0.2 ticks
  }
}

TEST_F(OrbitRunTest, AFullQueueSetsThePaceAtTwelveUnitsAStep) {
  setParams(kSuggested, {10, 28.5_real, 2.7_real});
  std::int64_t unitAtThree = 0;
  double stepsAtThree = 0;
  at(
      3.0,
      [&](machine::VirtualMachine& m) {
        unitAtThree = services::TickClock(m).unitsSinceMidnight();
        stepsAtThree = static_cast<double>(run_.variables().stepCount);
      },
      machine::VirtualMachine::ActionKind::observation);
  std::int64_t unitAtEight = 0;
  double stepsAtEight = 0;
  at(8.0, [&](machine::VirtualMachine& m) {
    unitAtEight = services::TickClock(m).unitsSinceMidnight();
    stepsAtEight = static_cast<double>(run_.variables().stepCount);
    throw Stop{};
  });
  ASSERT_FALSE(run(ViewPlane::yz, SoundSetting::on));
  EXPECT_NEAR(stepsAtEight - stepsAtThree, static_cast<double>(unitAtEight - unitAtThree) / 12, 1.0);
  // The tones follow each other without a gap.
  const auto tones = toneLog(vm_);
  for (std::size_t i = 40; i + 1 < tones.size(); ++i) {
    ASSERT_EQ(tones[i + 1].startUnit, tones[i].startUnit + 6) << i;
  }
}

TEST_F(OrbitRunTest, ADivergingOrbiterFallsSilentAndTheOtherSoundsOn) {
  setParams(kSuggested, {10, 1e5_real, 2.7_real});
  stopAt(10.0);
  ASSERT_FALSE(run(ViewPlane::xy, SoundSetting::on));
  const auto tones = toneLog(vm_);
  const auto steps = static_cast<double>(run_.variables().stepCount);
  ASSERT_GT(steps, 300);
  // Every step sounds orbiterA; orbiterB only in its first few.
  const auto sounded = static_cast<double>(tones.size());
  EXPECT_GT(sounded, steps - 40);  // the tail of the queue still waits to sound
  EXPECT_LT(sounded, steps + 10);
}

TEST_F(OrbitRunTest, AnOverflowInAStepsPitchSkipsTheNextPoint) {
  // orbiterB's y climbs towards x rho = 7.5e4931 without overflowing, but
  // from about the 16th step 10 x (x + y + z) does: the pitch keeps its old
  // value, and the pending fault takes the next point, orbiterA's.
  setParams(kSuggested, {0, 2.4e4931_real, 0});
  stopAt(6.0);
  ASSERT_FALSE(run(ViewPlane::xy, SoundSetting::on));
  const auto steps = static_cast<std::size_t>(run_.variables().stepCount);
  ASSERT_GT(steps, 200U);
  Trajectory a{.p = kSuggested};
  std::set<Pixel> early;
  for (int i = 0; i < 20; ++i) {
    a.step(0.01F);
    early.insert(*a.pixel(ViewPlane::xy));
  }
  const auto lit = litPixels(vm_.display());
  EXPECT_FALSE(lit.empty());
  for (const Pixel& p : lit) {
    EXPECT_TRUE(early.contains(p));  // only orbiterA's first points were drawn
  }
  // The pitch kept is the shared variable's last value, orbiterA's of the
  // same step, so orbiterB sounds orbiterA's pitch.
  EXPECT_GT(run_.variables().tonePitch, 200);
  EXPECT_LT(run_.variables().tonePitch, 1400);
}

// Each assignment of the pitch keeps its variable when it overflows: once
// orbiterB's 10 x (x + y + z) does, f still holds orbiterA's pitch of the
// same step and the next assignment adds 440 Hz, so every tone of B is A's
// plus 440 Hz. Before that, B's pitch is beyond 16 bits and left out.
TEST_F(OrbitRunTest, AnOverflowingPitchSoundsTheOtherOrbitersPlus440Hz) {
  setParams(kSuggested, {0, 2.4e4931_real, 0});
  stopAt(4.0);
  ASSERT_FALSE(run(ViewPlane::xy, SoundSetting::on));
  const auto tones = toneLog(vm_);
  const auto divisorFor = [](Real pitch) {
    const auto hz = orbit::stepToneFrequency(pitch);
    return hz ? static_cast<std::uint16_t>(machine::kTimerInputHz / *hz) : std::uint16_t{0};
  };
  Trajectory a{.p = kSuggested};
  std::vector<Real> pitchesA;  // orbiterA's f, formed in the program's order
  for (std::size_t i = 0; i < tones.size(); ++i) {
    a.step(0.01F);
    Real sum = a.y + a.x;
    sum = sum + a.z;
    pitchesA.push_back(sum * 10 + 440);
  }
  // A alone, step by step, until the first tone that is not A's next.
  std::size_t tone = 0;
  std::size_t step = 0;
  while (tone < tones.size() && tones[tone].divisor == divisorFor(pitchesA[step])) {
    ++tone;
    ++step;
  }
  ASSERT_GT(step, 1U) << "B's pitch overflowed from the start";
  // The overflowing step's A tone was matched above; B's follows it.
  --tone;
  --step;
  const std::size_t firstOverflow = step;
  for (; tone + 1 < tones.size(); tone += 2, ++step) {
    ASSERT_EQ(tones[tone].divisor, divisorFor(pitchesA[step])) << "A, step " << step + 1;
    ASSERT_EQ(tones[tone + 1].divisor, divisorFor(pitchesA[step] + 440)) << "B, step " << step + 1;
  }
  EXPECT_GT(step - firstOverflow, 100U) << "too few steps heard to tell";
}

TEST(StepTones, PitchesRoundTiesToEvenAndStayInTheirRange) {
  struct Case {
    Real sum;  // x + y + z, with x carrying it all
    std::optional<std::int16_t> frequency;
  };
  const Case cases[] = {
      {10.25_real, 542},  // 542.5: to the even neighbour
      {10.35_real, 544},  // 543.5
      {0, 440},
      {-40.3_real, 37},
      {-40.4_real, std::nullopt},  // 36 Hz: not sounded
      {3232.7_real, 32767},
      {3232.8_real, std::nullopt},  // beyond 16 bits
      {-1e4000_real, std::nullopt},
  };
  for (const Case& c : cases) {
    const Real pitch = c.sum * services::fromInt16(10) + services::fromInt16(440);
    EXPECT_EQ(orbit::stepToneFrequency(pitch), c.frequency) << static_cast<double>(c.sum);
  }
}

}  // namespace
}  // namespace attractor::testing

namespace attractor::testing {
namespace {

// The pace's 15 statements a step are the run's own: at a millisecond a
// statement the clock is brought up to the logic at every statement, so the
// step count seen at a moment names an exact statement.
// A run of two equal orbiters with the suggested parameters, each statement
// costing `slice` nanoseconds.
struct PacedRun {
  explicit PacedRun(std::int64_t slice) : s(vm, slice, nullptr) {
    s.startServices();
    s.setScreenMode(12);
    pair.orbiterA.params = pair.orbiterB.params = {10, 28, 2.7_real};
  }
  machine::VirtualMachine vm{0, std::int64_t{1'000'000} * 1'000'000'000};
  services::Services s;
  orbit::OrbiterPair pair;
  orbit::OrbitRun run{s, pair, true};
};

TEST(OrbitRunPace, ASoundOffStepIsFifteenStatementsAndAPassStartFour) {
  constexpr std::int64_t kSlice = 1'000'000;
  PacedRun paced(kSlice);
  machine::VirtualMachine& vm = paced.vm;
  services::Services& s = paced.s;
  orbit::OrbitRun& run = paced.run;

  const std::int64_t first = 1000 * kSlice;                                              // in the first pass
  const std::int64_t later = first + 1000 * services::kStatementsPerOrbitStep * kSlice;  // 1000 steps on
  const std::int64_t nextPass = first + (kPassSteps * services::kStatementsPerOrbitStep + 4) * kSlice;
  std::vector<double> steps;
  std::vector<std::uint32_t> randomStates;
  for (const std::int64_t t : {first, later, nextPass}) {
    vm.schedule(t, machine::VirtualMachine::ActionKind::observation, [&](machine::VirtualMachine&) {
      steps.push_back(static_cast<double>(run.variables().stepCount));
      randomStates.push_back(services::ServicesProbe::randomGenerator(s).state());
    });
  }
  vm.schedule(nextPass + kSlice, machine::VirtualMachine::ActionKind::input,
              [](machine::VirtualMachine&) { throw Stop{}; });
  EXPECT_THROW(run.runOrbits(ViewPlane::xy, SoundSetting::off), Stop);
  ASSERT_EQ(steps.size(), 3U);
  EXPECT_EQ(steps[1] - steps[0], 1000);
  // One whole pass later: the same step of the next pass, which drew one colour.
  EXPECT_EQ(steps[2], steps[0]);
  services::RandomGenerator replay;  // unseeded, like the run's
  while (replay.state() != randomStates[0]) {
    replay.unit();
  }
  EXPECT_EQ(randomStates[1], randomStates[0]);
  replay.unit();
  EXPECT_EQ(replay.state(), randomStates[2]);
}

// The logic's time at each step's end, for the first steps of a run.
class StepEnds final : public orbit::RunObserver {
 public:
  void stepEnded(const orbit::StepEnd& step) override {
    nanos.push_back(step.machineNanos);
    if (nanos.size() == 3000) {
      throw Stop{};
    }
  }
  std::vector<std::int64_t> nanos;
};

// A step charges its 15 statements whether its boundaries are passed one by
// one (at a millisecond a statement the clock is looked at every statement)
// or the eleven from the step to the pause at once (at a nanosecond a
// statement a look falls every 4096, so most steps pass them together and
// some meet a look among them).
TEST(OrbitRunPace, EverySoundOffStepIsFifteenStatementsHoweverItsBoundariesArePassed) {
  for (const std::int64_t slice : {std::int64_t{1}, services::kDefaultStatementNanos, std::int64_t{1'000'000}}) {
    PacedRun paced(slice);
    StepEnds observer;
    paced.run.setObserver(&observer);
    EXPECT_THROW(paced.run.runOrbits(ViewPlane::xy, SoundSetting::off), Stop);
    ASSERT_EQ(observer.nanos.size(), 3000U);
    for (std::size_t i = 1; i < observer.nanos.size(); ++i) {
      ASSERT_EQ(observer.nanos[i] - observer.nanos[i - 1], services::kStatementsPerOrbitStep * slice)
          << "slice " << slice << ", step " << i + 1;
    }
  }
}

}  // namespace
}  // namespace attractor::testing
