// The hot service calls allocate nothing: a counting global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "orbit/OrbitRun.h"
#include "tests/support/ExactDecimal.h"
#include "tests/unit/ServiceFixture.h"

namespace {
std::atomic<long> allocations{0};
std::atomic<bool> failNextAllocation{false};
}  // namespace

// These replacements pair malloc with free on purpose; once inlined, GCC
// takes them for a mismatched new and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (failNextAllocation.exchange(false)) {
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}
// The nothrow forms too, so every build (ASan brings its own) pairs them
// with the ones above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace attractor::testing {

using namespace attractor::testing::literals;
namespace {

using NoAllocation = ServiceFixture;

TEST_F(NoAllocation, InStatementBoundariesPollsAndTextWrites) {
  s_.trapExitKey(1, [] {});
  s_.armExitKey(1);
  press(31);
  press(72);
  const long before = allocations.load();
  for (int i = 0; i < 10000; ++i) {
    s_.checkExitKey();
  }
  const std::string s = s_.readKey();     // one character
  const std::string up = s_.readKey();    // two characters
  const std::string none = s_.readKey();  // empty queue
  for (int i = 0; i < 100; ++i) {
    s_.locate(7, 21);
    s_.printText("The Remarkable Warbling Chaos Pairs!");
    s_.newLine();
  }
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_EQ(s, "s");
  EXPECT_EQ(up.size(), 2U);
  EXPECT_EQ(none, "");
}

struct Stop {};

TEST_F(NoAllocation, InTheStepsOfAnOrbitRun) {
  // Thousands of steps between two looks at the count, with keys polled,
  // points plotted (some off the screen) and the pause.
  s_.setScreenMode(12);
  s_.setColour(0, 0);
  orbit::OrbiterPair pair;
  pair.orbiterA.params = {10, 28, 2.7_real};
  pair.orbiterB.params = {10, 1e6_real, 2.7_real};  // soon off the screen
  orbit::OrbitRun run(s_, pair, false);
  long atFirstLook = 0;
  long atSecondLook = 0;
  double stepsAtFirstLook = 0;
  vm_.schedule(300'000'000, machine::VirtualMachine::ActionKind::observation, [&](machine::VirtualMachine&) {
    atFirstLook = allocations.load();
    stepsAtFirstLook = static_cast<double>(run.variables().stepCount);
  });
  vm_.schedule(500'000'000, machine::VirtualMachine::ActionKind::input, [](machine::VirtualMachine& m) {
    m.pressKey(machine::code(machine::MakeCode::S), {});
  });  // an "s" on the way
  vm_.schedule(1'500'000'000, machine::VirtualMachine::ActionKind::observation, [&](machine::VirtualMachine&) {
    atSecondLook = allocations.load();
    EXPECT_GT(static_cast<double>(run.variables().stepCount) - stepsAtFirstLook, 5000);
    throw Stop{};
  });
  EXPECT_THROW(run.runOrbits(orbit::ViewPlane::xy, orbit::SoundSetting::off), Stop);
  EXPECT_EQ(atSecondLook - atFirstLook, 0);
}

TEST_F(NoAllocation, ToneQueueThatCannotBeSetUpIsErrorSeven) {
  failNextAllocation = true;  // the first tone sets the queue up
  EXPECT_EQ(endStatus([&] { s_.tone(440, 1); }), 7);
  EXPECT_NE(errors_.str().find("Error 7 at pgm-ctr: "), std::string::npos);
}

TEST(CountingAllocator, CountsAllocations) {
  const long before = allocations.load();
  auto* p = new int(3);
  EXPECT_EQ(allocations.load() - before, 1);
  delete p;
}

}  // namespace
}  // namespace attractor::testing
