// Conversions of reals to integers, the random generator and the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/reals/Conversions.h"
#include "services/reals/RandomGenerator.h"
#include "tests/support/ExactDecimal.h"
#include "tests/unit/ServiceFixture.h"

namespace attractor::testing {

using namespace attractor::testing::literals;
namespace {

using services::Real;

// The range check applies to the rounded value, not to the typed one, and ties go to the even
// neighbour. So 32767.5 becomes 32768 and is refused, while -32768.5 becomes -32768 and still
// fits. NaN and infinity give no value.
TEST(Conversions, RoundToInt16) {
  struct Case {
    Real x;
    std::optional<std::int16_t> expected;
  };
  const Case cases[] = {
      {32767.4_real, 32767},
      {32767.5_real, std::nullopt},
      {-32768.5_real, -32768},
      {-32768.51_real, std::nullopt},
      {2.5_real, 2},
      {-2.5_real, -2},
      {3.5_real, 4},
      {0.5_real, 0},
      {-0.4_real, 0},
      {542.5_real, 542},
      {543.5_real, 544},
      {std::numeric_limits<Real>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<Real>::infinity(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(services::roundedToInt16(c.x), c.expected) << static_cast<double>(c.x);
  }
}

TEST(Conversions, FloorOf) {
  // Exponent field 0x4001 less the bias 0x3FFF scales by 4, and a significand of
  // 0xE000'0000'0000'0000 would be 1.75, making 7. This one is a single unit lower.
  const Real belowSeven = services::realFromBits(0x4001, 0xDFFF'FFFF'FFFF'FFFF);  // the largest real below 7
  EXPECT_EQ(services::floorOf(-0.5_real), -1.0_real);
  EXPECT_EQ(services::floorOf(2.0_real), 2.0_real);
  EXPECT_EQ(services::floorOf(belowSeven), 6.0_real);    // so a bright colour is never 16
  EXPECT_EQ(services::floorOf(-1e30_real), -1e30_real);  // no range limit
}

TEST(RandomGenerator, SequencesAfterKnownSeeds) {
  services::RandomGenerator random;
  EXPECT_EQ(random.state(), 0xFFFFFFFFU);
  random.seed(0);
  EXPECT_EQ(random.unit(), 0.0_real);
  EXPECT_NEAR(static_cast<double>(random.unit()), 0.0313799395, 1e-10);
  EXPECT_NEAR(static_cast<double>(random.unit()), 0.8610484670, 1e-10);

  random.seed(1);
  // 0x3F800000 is 1.0 as a single-precision bit pattern: the seed's bits become the state, not its
  // integer value.
  EXPECT_EQ(random.state(), 0x3F800000U);
  EXPECT_EQ(random.unit(), 0.240234375_real);
}

TEST(RandomGenerator, UnitsAreMultiplesOfTwoToTheMinus31BelowOne) {
  services::RandomGenerator random;
  random.seed(12345.678_real);
  for (int i = 0; i < 10000; ++i) {
    const Real u = random.unit();
    ASSERT_GE(u, 0.0_real);
    ASSERT_LT(u, 1.0_real);
    // Multiplying by 2^31 only changes the exponent, so the product is exact and equals its floor
    // just when the unit is a whole multiple of 2^-31.
    const Real scaled = u * 2147483648.0_real;
    ASSERT_EQ(scaled, services::floorOf(scaled));
  }
}

TEST(RandomGenerator, SeedIsRoundedToSinglePrecision) {
  services::RandomGenerator a;
  services::RandomGenerator b;
  a.seed(16777217.0_real);  // not a float: rounds (to even) to 16777216
  b.seed(16777216.0_real);
  EXPECT_EQ(a.state(), b.state());
}

using Clock = ServiceFixture;

// A tick is about 0.055 s, so starts 0.1 s apart cannot share one.
TEST(ClockSeconds, DiffersBetweenRunsStartedInDifferentTicks) {
  machine::VirtualMachine early(3600.0, 1'000'000'000);
  machine::VirtualMachine late(3600.1, 1'000'000'000);
  services::Services a(early, services::kDefaultStatementNanos, nullptr);
  services::Services b(late, services::kDefaultStatementNanos, nullptr);
  EXPECT_NE(a.clockSeconds(), b.clockSeconds());
  // One hour is 65543.3 ticks: the reading is whole ticks of the program's constant.
  EXPECT_EQ(a.clockSeconds(), 65543.0_real * static_cast<Real>(0.05492549321979919));
}

TEST(ClockSeconds, MidnightSeedsWithZero) {
  machine::VirtualMachine vm(0, 1'000'000'000);
  services::Services s(vm, services::kDefaultStatementNanos, nullptr);
  EXPECT_EQ(s.clockSeconds(), 0.0_real);
}

TEST_F(Clock, BrightColoursAreNineToFifteenWithEqualChance) {
  s_.seedRandom(77);
  int counts[16] = {};
  for (int i = 0; i < 70000; ++i) {
    const Real colour = s_.randomBrightColour();
    ASSERT_GE(colour, 9.0_real);
    ASSERT_LE(colour, 15.0_real);
    // The two assertions above keep the index inside the array.
    ++counts[static_cast<int>(colour)];
  }
  for (int c = 9; c <= 15; ++c) {
    // 70000 draws over seven colours average 10000, with a standard deviation near 93, so 500
    // leaves more than five deviations. The fixed seed makes the counts repeatable.
    EXPECT_NEAR(counts[c], 10000, 500) << "colour " << c;
  }
}

TEST_F(Clock, RoundToInt16RefusalEndsTheProgramWithCodeSix) {
  EXPECT_EQ(endStatus([&] { s_.roundToInt16(32767.5_real); }), 6);
  // Searching backwards from position 0 can match only there, so this tests the start of the
  // message and leaves the rest open.
  EXPECT_EQ(errors_.str().rfind("Error 6 at pgm-ctr: ", 0), 0U);
}

}  // namespace
}  // namespace attractor::testing
