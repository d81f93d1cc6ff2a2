// The virtual machine's schedule: actions run in time order, also those
// that an action schedules while it runs.
#include <gtest/gtest.h>

#include <vector>

#include "machine/virtual/VirtualMachine.h"

namespace attractor::machine {
namespace {

TEST(VirtualMachine, AnActionMaySchedulePlentyMore) {
  VirtualMachine vm(0, 1'000'000'000);
  std::vector<std::int64_t> ran;
  vm.schedule(10, VirtualMachine::ActionKind::observation, [&ran](VirtualMachine& m) {
    ran.push_back(m.nowNanos());
    // Enough new entries to move the list elsewhere in memory.
    for (int i = 0; i < 100; ++i) {
      m.schedule(20 + i, VirtualMachine::ActionKind::observation,
                 [&ran](VirtualMachine& n) { ran.push_back(n.nowNanos()); });
    }
  });
  vm.sleepUntil(1000);
  ASSERT_EQ(ran.size(), 101U);
  EXPECT_EQ(ran.front(), 10);
  for (std::size_t i = 1; i < ran.size(); ++i) {
    EXPECT_EQ(ran[i], static_cast<std::int64_t>(19 + i));
  }
  EXPECT_EQ(vm.nowNanos(), 1000);
}

TEST(VirtualMachine, AnInputWakesTheSleeperAndTheLimitEndsTheSession) {
  VirtualMachine vm(0, 5'000);
  bool pressed = false;
  vm.schedule(100, VirtualMachine::ActionKind::input, [&pressed](VirtualMachine&) { pressed = true; });
  vm.sleepUntil(1'000);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(vm.nowNanos(), 100);  // woken at the press, not at the end of the wait
  EXPECT_THROW(vm.sleepUntil(6'000), VirtualTimeLimitReached);
  EXPECT_EQ(vm.nowNanos(), 5'000);
}

TEST(VirtualMachine, IdlingMovesToTheNextInputOnlyWhenSkippingIsOn) {
  VirtualMachine vm(0, 5'000);
  std::vector<std::int64_t> seen;
  vm.schedule(300, VirtualMachine::ActionKind::observation,
              [&seen](VirtualMachine& m) { seen.push_back(m.nowNanos()); });
  vm.schedule(700, VirtualMachine::ActionKind::input, [&seen](VirtualMachine& m) { seen.push_back(-m.nowNanos()); });
  EXPECT_FALSE(vm.idleUntilInput());
  EXPECT_EQ(vm.nowNanos(), 0);
  EXPECT_TRUE(seen.empty());

  vm.setSkipsIdleWaits(true);
  EXPECT_TRUE(vm.idleUntilInput());
  EXPECT_EQ(vm.nowNanos(), 700);  // the observation on the way at its time, then the input
  EXPECT_EQ(seen, (std::vector<std::int64_t>{300, -700}));
  // No input left: the session has nothing more to wait for.
  EXPECT_THROW(vm.idleUntilInput(), VirtualTimeLimitReached);
  EXPECT_EQ(vm.nowNanos(), 5'000);
}

}  // namespace
}  // namespace attractor::machine
