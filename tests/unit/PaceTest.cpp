// The statement pace and the speed setting.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "machine/virtual/VirtualMachine.h"
#include "orbit/OrbitRun.h"
#include "programs/SpeedSetting.h"
#include "services/Services.h"
#include "services/time/Pace.h"
#include "services/time/TickClock.h"

namespace attractor::testing {
namespace {

using services::statementNanosForSpeed;

TEST(Pace, SpeedSettings) {
  const auto normal = services::kDefaultStatementNanos;
  EXPECT_EQ(statementNanosForSpeed("1"), normal);
  EXPECT_EQ(statementNanosForSpeed("2"), (normal + 1) / 2);
  EXPECT_EQ(statementNanosForSpeed("0.5"), normal * 2);
  EXPECT_EQ(statementNanosForSpeed("max"), 1);
  EXPECT_EQ(statementNanosForSpeed("0.01"), normal * 100);  // the slowest
  EXPECT_EQ(statementNanosForSpeed("2e0"), (normal + 1) / 2);
  // However fast, a statement still moves virtual time a nanosecond.
  EXPECT_EQ(statementNanosForSpeed("1e9"), 1);
  EXPECT_EQ(statementNanosForSpeed("1e300"), 1);
  // Beyond the doubles' range the number reads as infinite: not a speed.
  for (const char* bad :
       {"", "0", "-1", "fast", "2x", "inf", "nan", "0.009", "1e-20", " 2", "+2", "0x2", "2 ", "1e999", "-1e999"}) {
    EXPECT_FALSE(statementNanosForSpeed(bad).has_value()) << bad;
  }
}

TEST(Pace, TheProgramsSpeedSettingNamesAValueItDoesNotTake) {
  const SpeedSetting unset = speedSetting("ATTRACTOR_SPEED", "");
  EXPECT_EQ(unset.statementNanos, services::kDefaultStatementNanos);
  EXPECT_TRUE(unset.refusal.empty());
  const SpeedSetting twice = speedSetting("speed", "2");
  EXPECT_EQ(twice.statementNanos, (services::kDefaultStatementNanos + 1) / 2);
  EXPECT_TRUE(twice.refusal.empty());
  const SpeedSetting bad = speedSetting("speed", "fast");
  EXPECT_EQ(bad.statementNanos, services::kDefaultStatementNanos);
  EXPECT_EQ(bad.refusal, "speed must be a factor of 0.01 or more, or max, not 'fast'; running at the normal pace");
  // Bytes from the environment reach the terminal escaped.
  const SpeedSetting control = speedSetting("ATTRACTOR_SPEED", "\x1b]0;x\x07\xc3\xa9");
  EXPECT_EQ(control.refusal,
            "ATTRACTOR_SPEED must be a factor of 0.01 or more, or max, not '\\x1b]0;x\\x07\\xc3\\xa9'; running at "
            "the normal pace");
}

// The machine time at which each pass of a sound-off run starts.
class PassStarts final : public orbit::RunObserver {
 public:
  void stepEnded(const orbit::StepEnd& step) override {
    if (step.step == 1) {
      starts.push_back(step.machineNanos);
    }
    if (starts.size() == 3) {
      throw Enough{};
    }
  }
  struct Enough {};
  std::vector<std::int64_t> starts;
};

std::vector<std::int64_t> soundOffPassStarts(std::int64_t statementNanos) {
  machine::VirtualMachine vm(0, std::int64_t{1'000'000} * 1'000'000'000);
  services::Services s(vm, statementNanos, nullptr);
  orbit::OrbiterPair orbiters;
  const orbit::LorenzParams params{services::fromInt16(10), services::fromInt16(28), services::fromDouble(2.5)};
  orbiters.orbiterA.params = params;
  orbiters.orbiterB.params = params;
  orbit::OrbitRun run(s, orbiters, true);
  PassStarts observer;
  run.setObserver(&observer);
  s.startServices();
  s.setScreenMode(12);
  try {
    run.runOrbits(orbit::ViewPlane::xy, orbit::SoundSetting::off);
  } catch (const PassStarts::Enough&) {
  }
  return observer.starts;
}

TEST(Pace, ASoundOffPassLastsTwoSecondsAtTheNormalPaceAndHalfAtTwice) {
  for (const auto& [speed, seconds] : {std::pair{"1", 2.0}, std::pair{"2", 1.0}, std::pair{"0.5", 4.0}}) {
    const auto starts = soundOffPassStarts(*statementNanosForSpeed(speed));
    ASSERT_EQ(starts.size(), 3U);
    for (std::size_t pass = 1; pass < starts.size(); ++pass) {
      EXPECT_NEAR(static_cast<double>(starts[pass] - starts[pass - 1]) * 1e-9, seconds, 0.001 * seconds) << speed;
    }
  }
}

TEST(Pace, VirtualTimeFollowsTheStatementsCharged) {
  machine::VirtualMachine vm(0, 1'000'000'000'000);
  services::Pace pace(vm, 10'000);
  for (int i = 0; i < 1'000'000; ++i) {
    pace.charge();
  }
  // 10 s of statements; virtual time trails by less than the 1 ms lead.
  EXPECT_LE(vm.nowNanos(), 10'000'000'000);
  EXPECT_GE(vm.nowNanos(), 10'000'000'000 - 1'000'000);
}

TEST(Pace, AfterAStallTheLogicDoesNotRushToMakeUpTheTimeLost) {
  machine::VirtualMachine vm(0, 1'000'000'000'000);
  services::Pace pace(vm, 10'000);
  for (int i = 0; i < 1000; ++i) {
    pace.charge();
  }
  // The machine's clock runs on while the logic is held up (a busy host),
  // without the logic waiting on it.
  vm.sleepUntil(5'000'000'000);
  for (int i = 0; i < 100'000; ++i) {
    pace.charge();
  }
  // A second of statements after the stall takes a second from it (less
  // the logic's lead on the clock), not the time the stall took.
  EXPECT_GE(vm.nowNanos(), 5'950'000'000);
  EXPECT_LE(vm.nowNanos(), 6'000'000'000);
}

TEST(Pace, AfterAWaitTheLogicStartsFromNowAndDoesNotRush) {
  machine::VirtualMachine vm(0, 1'000'000'000'000);
  services::Pace pace(vm, 10'000);
  vm.sleepUntil(5'000'000'000);  // a wait on the clock
  pace.resync();
  for (int i = 0; i < 1000; ++i) {
    pace.charge();
  }
  EXPECT_GE(vm.nowNanos(), 5'009'000'000);
}

// A pause counts its ticks from the logic's own time, which may have passed
// a tick boundary the machine's clock has not reached yet.
TEST(Pace, APauseCountsTicksFromTheLogicsTime) {
  machine::VirtualMachine vm(0, 1'000'000'000'000);
  const services::TickClock clock(vm);
  services::Pace pace(vm, 1000);
  vm.sleepUntil(clock.tickStartNanos(1) - 500'000);
  pace.resync();
  ASSERT_TRUE(pace.tryCharge(800));  // 0.3 ms into tick 1, within the lead
  ASSERT_EQ(clock.ticksSinceMidnight(), 0);
  int between = 0;
  int sleeps = 0;
  pace.waitTicks(
      clock, 2, [&] { ++between; }, [&] { ++sleeps; });
  EXPECT_EQ(vm.nowNanos(), clock.tickStartNanos(3));
  EXPECT_EQ(pace.logicNanos(), vm.nowNanos());
  EXPECT_EQ(between, 2);
  EXPECT_GE(sleeps, 2);
}

// A machine whose clock is always far ahead of the logic (a logic at max
// speed, or one that fell behind): it counts the waits it is handed.
class RunawayClockMachine final : public machine::Machine {
 public:
  machine::DisplayMemory& display() override { return display_; }
  void setEventSink(machine::MachineEvents* /*sink*/) override {}
  [[nodiscard]] std::int64_t nowNanos() override { return now_ += 1'000'000'000; }
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return 0; }
  void sleepUntil(std::int64_t nanos) override {
    EXPECT_LE(nanos, now_) << "a wait for a time the clock has not reached";
    ++waits_;
  }
  void setSpeaker(const machine::SpeakerChange& /*change*/) override {}
  [[nodiscard]] int waits() const { return waits_; }

 private:
  machine::DisplayMemory display_;
  std::int64_t now_ = 0;
  int waits_ = 0;
};

TEST(Pace, BehindTheClockTheMachineStillGetsAWaitEveryFewThousandStatements) {
  for (const std::int64_t statementNanos : {services::kMaxSpeedStatementNanos, services::kDefaultStatementNanos}) {
    RunawayClockMachine machine;
    services::Pace pace(machine, statementNanos);
    pace.resync();
    constexpr int kStatements = 100'000;
    for (int i = 0; i < kStatements; ++i) {
      pace.charge();
    }
    EXPECT_GE(machine.waits(), kStatements / services::Pace::kStatementsBetweenLooks) << statementNanos;
  }
}

}  // namespace
}  // namespace attractor::testing
