// The statement pace and the speed setting.
#include <gtest/gtest.h>

#include "machine/virtual/VirtualMachine.h"
#include "programs/SpeedSetting.h"
#include "services/Pace.h"
#include "services/TickClock.h"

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
  for (const char* bad : {"", "0", "-1", "fast", "2x", "inf", "nan", "0.009", "1e-20", " 2", "+2", "0x2", "2 "}) {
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
}

TEST(Pace, DefaultSliceMakesASoundOffPassLastTwoSeconds) {
  const double passSeconds = static_cast<double>(services::kDefaultStatementNanos) * 1e-9 * 10001.0 *
                             static_cast<double>(services::kStatementsPerOrbitStep);
  EXPECT_NEAR(passSeconds, 2.0, 0.001);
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

}  // namespace
}  // namespace attractor::testing
