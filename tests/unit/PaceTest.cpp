// The statement pace and the speed setting.
#include <gtest/gtest.h>

#include "machine/virtual/VirtualMachine.h"
#include "programs/SpeedSetting.h"
#include "services/Pace.h"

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

// A machine whose clock is always far ahead of the logic (a logic at max
// speed, or one that fell behind): it counts the waits it is handed.
class RunawayClockMachine final : public machine::Machine {
 public:
  machine::DisplayMemory& display() override { return display_; }
  void setEventSink(machine::MachineEvents* /*sink*/) override {}
  [[nodiscard]] std::int64_t nowNanos() const override { return now_ += 1'000'000'000; }
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return 0; }
  void sleepUntil(std::int64_t nanos) override {
    EXPECT_LE(nanos, now_) << "a wait for a time the clock has not reached";
    ++waits_;
  }
  void setSpeaker(const machine::SpeakerChange& /*change*/) override {}
  [[nodiscard]] int waits() const { return waits_; }

 private:
  machine::DisplayMemory display_;
  mutable std::int64_t now_ = 0;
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
