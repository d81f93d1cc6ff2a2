// The logic computes at the x87's full precision whatever precision its
// thread was started with: Windows starts its threads at 53 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "services/reals/FpuPrecision.h"
#include "tests/session/Session.h"

namespace attractor::testing {
namespace {

#if !defined(ATTRACTOR_REALS_IN_SOFTWARE)

using services::Real;

constexpr std::uint16_t k53BitsToNearest = 0x027F;  // as Windows starts a thread
constexpr std::uint16_t kExceptionMasks = 0x003F;

// Runs `work` on a new thread whose FPU starts with `control`.
template <typename Work>
void onThreadStartedAt(std::uint16_t control, Work work) {
  std::thread thread([&] {
    services::setFpuControlWord(control);
    work();
  });
  thread.join();
}

TEST(FpuPrecision, SetsSixtyFourBitsToNearestAndKeepsTheExceptionMasks) {
  const std::uint16_t starts[] = {
      k53BitsToNearest,
      0x007F,  // 24 bits
      0x0F7F,  // 64 bits, toward zero
      0x077F,  // 64 bits, downward
      0x0272,  // 53 bits, invalid, denormal and zero divide unmasked
  };
  for (const std::uint16_t start : starts) {
    std::uint16_t after = 0;
    onThreadStartedAt(start, [&] {
      services::useExtendedPrecision();
      after = services::fpuControlWord();
      services::setFpuControlWord(0x037F);
    });
    EXPECT_EQ(after & services::kPrecisionAndRounding, services::kExtendedToNearest) << std::hex << start;
    EXPECT_EQ(after & kExceptionMasks, start & kExceptionMasks) << std::hex << start;
  }
}

// A sound-on run of two passes with six typed numbers, to the end by F1:
// the orbiters where it ended, the last picture and every speaker setting.
struct RunOutcome {
  services::RealBits ax, ay, az, bx, by, bz;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint16_t> divisors;
  int status = 0;
};

RunOutcome soundOnRun() {
  Session s(0, 60);
  s.type(0.5, "a");
  s.type(1.0, "1");
  s.type(1.5, "1");
  double t = 2.0;
  for (const char* line : {"10\n", "28\n", "2.7\n", "10.000001\n", "28\n", "2.7\n"}) {
    t = s.type(t + 0.3, line);
  }
  auto& last = s.snapshotAt(t + 9.0);
  s.press(t + 9.5, {keys::kF1});
  RunOutcome outcome;
  outcome.status = s.run();
  const auto& pair = s.flow().orbiters();
  outcome.ax = services::bitsOf(pair.orbiterA.x);
  outcome.ay = services::bitsOf(pair.orbiterA.y);
  outcome.az = services::bitsOf(pair.orbiterA.z);
  outcome.bx = services::bitsOf(pair.orbiterB.x);
  outcome.by = services::bitsOf(pair.orbiterB.y);
  outcome.bz = services::bitsOf(pair.orbiterB.z);
  outcome.pixels.assign(last.pixels.begin(), last.pixels.end());
  for (const auto& change : s.vm().speakerLog()) {
    outcome.divisors.push_back(change.divisor);
  }
  return outcome;
}

TEST(FpuPrecision, ARunOnAThreadStartedAtFiftyThreeBitsIsTheSameRun) {
  RunOutcome full;
  RunOutcome shortened;
  onThreadStartedAt(0x037F, [&] { full = soundOnRun(); });
  onThreadStartedAt(k53BitsToNearest, [&] { shortened = soundOnRun(); });
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(shortened.status, 0);
  EXPECT_EQ(shortened.ax, full.ax);
  EXPECT_EQ(shortened.ay, full.ay);
  EXPECT_EQ(shortened.az, full.az);
  EXPECT_EQ(shortened.bx, full.bx);
  EXPECT_EQ(shortened.by, full.by);
  EXPECT_EQ(shortened.bz, full.bz);
  EXPECT_EQ(shortened.pixels, full.pixels);
  EXPECT_EQ(shortened.divisors, full.divisors);
}

// What the check above would catch: the same steps at 53 bits go elsewhere.
TEST(FpuPrecision, StepsAtFiftyThreeBitsWouldDiffer) {
  const auto steps = [] {
    volatile Real h = 0.01L;
    Real x = 3.141593L, y = 3.141593L, z = 3.141593L;
    for (int i = 0; i < 1000; ++i) {
      x = h * ((y - x) * 10) + x;
      y = h * ((x * 28 - y) - z * x) + y;
      z = h * (y * x - z * (Real{27} / 10)) + z;
    }
    return services::bitsOf(x);
  };
  services::RealBits full;
  services::RealBits shortened;
  onThreadStartedAt(0x037F, [&] { full = steps(); });
  onThreadStartedAt(k53BitsToNearest, [&] {
    shortened = steps();
    services::setFpuControlWord(0x037F);
  });
  EXPECT_NE(shortened, full);
}

#endif

}  // namespace
}  // namespace attractor::testing
