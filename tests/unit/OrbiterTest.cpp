// The Euler step of the orbiter pair against positions known to their last
// digit: steps and whole passes of runs with 10, 28, 2.5 for both orbiters.
#include <gtest/gtest.h>

#include <cmath>

#include "orbit/Orbiter.h"
#include "services/reals/GuardedAssign.h"
#include "tests/support/ExactDecimal.h"
#include "tests/support/Opaque.h"
#include "tests/unit/ServiceFixture.h"

namespace attractor::testing {

using namespace attractor::testing::literals;
namespace {

using orbit::OrbiterPair;
using services::Real;

class OrbiterTest : public ServiceFixture {
 protected:
  // Takes the parameters as given and leaves the coordinates to placeAtStart, so a test that needs
  // a fresh run must build a new pair.
  OrbiterPair pairWith(orbit::LorenzParams a, orbit::LorenzParams b) {
    OrbiterPair pair;
    pair.orbiterA.params = a;
    pair.orbiterB.params = b;
    orbit::placeAtStart(s_, pair);
    return pair;
  }
  // Allows half a unit in the last of the given significant digits. For 25.6010305 and 9 digits
  // the leading digit is in the tens, so the tolerance is 0.5 x 10^(1 - 9 + 1), or 0.00000005. The
  // expected value must not be zero: its logarithm is minus infinity and the tolerance would
  // shrink to nothing.
  static void expectDigits(Real actual, double expected, int digits, const char* what) {
    const double tolerance = 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - digits + 1);
    EXPECT_NEAR(static_cast<double>(actual), expected, tolerance) << what;
  }
};

constexpr orbit::LorenzParams kTenTwentyEightTwoAndAHalf{10, 28, 2.5};

TEST_F(OrbiterTest, WorkedValuesForBothTimeSteps) {
  struct Case {
    Real timeStep;
    int steps;
    int digits;
    double x, y, z;
  };
  // The first row by hand: y - x is 0, so x stays 3.141593. Then y grows by 0.001 x (84.823011 -
  // 9.869607), giving 3.216546, and z uses that new y: 0.001 x (10.105080 - 7.853983) brings it to
  // 3.143844. Updating the three from the old values at once would give other digits.
  const Case cases[] = {
      {orbit::timeStepSoundOff, 1, 12, 3.141593, 3.21654640798, 3.14384409729},
      {orbit::timeStepSoundOff, 2, 12, 3.14234253412, 3.29143642106, 3.14632730783},
      {orbit::timeStepSoundOff, 10001, 9, 1.25126583, -1.79384306, 25.6010305},
      {orbit::timeStepSoundOn, 1, 12, 3.141593, 3.89112702747, 3.18529654834},
      {orbit::timeStepSoundOn, 2, 12, 3.21654640107, 4.65039219104, 3.25524615572},
      {orbit::timeStepSoundOn, 1001, 9, -7.60348575, -2.67783870, 31.5272067},
  };
  for (const Case& c : cases) {
    OrbiterPair pair = pairWith(kTenTwentyEightTwoAndAHalf, kTenTwentyEightTwoAndAHalf);
    for (int i = 0; i < c.steps; ++i) {
      orbit::advanceBoth(s_, pair, c.timeStep);
    }
    SCOPED_TRACE(::testing::Message() << c.steps << " steps of " << static_cast<double>(c.timeStep));
    expectDigits(pair.orbiterA.x, c.x, c.digits, "x");
    expectDigits(pair.orbiterA.y, c.y, c.digits, "y");
    expectDigits(pair.orbiterA.z, c.z, c.digits, "z");
    // Equal parameters: the two orbiters agree bit for bit.
    EXPECT_EQ(pair.orbiterA.x, pair.orbiterB.x);
    EXPECT_EQ(pair.orbiterA.y, pair.orbiterB.y);
    EXPECT_EQ(pair.orbiterA.z, pair.orbiterB.z);
  }
  // The fixture's services carry over from case to case, so this covers the steps of the whole
  // table.
  EXPECT_EQ(ServicesProbe::pendingArithmeticFault(s_), 0);
}

TEST_F(OrbiterTest, ConstantsEnterWithTheirStoredPrecision) {
  EXPECT_EQ(orbit::orbitStart, static_cast<Real>(3.141593));
  // The start is a double widened to Real, which differs from the Real nearest to the decimal
  // 3.141593.
  EXPECT_NE(orbit::orbitStart, 3.141593_real);
  // These long decimals are the exact values of 0.001 and 0.01 in single precision; a more precise
  // time step would shift the later digits of the worked positions.
  EXPECT_EQ(orbit::timeStepSoundOff, 0.001000000047497451305389404296875_real);
  EXPECT_EQ(orbit::timeStepSoundOn, 0.00999999977648258209228515625_real);
}

// With sigma zero the update of x adds exactly zero at each step, so equality needs no tolerance.
// The second orbiter has a sigma of 10 and shows that parameters are not shared.
TEST_F(OrbiterTest, ZeroSigmaKeepsXAtTheStart) {
  OrbiterPair pair = pairWith({0, 28, 2.7_real}, kTenTwentyEightTwoAndAHalf);
  for (int i = 0; i < 5000; ++i) {
    orbit::advanceBoth(s_, pair, orbit::timeStepSoundOn);
  }
  EXPECT_EQ(pair.orbiterA.x, orbit::orbitStart);
  EXPECT_NE(pair.orbiterB.x, orbit::orbitStart);  // the other one is not held
}

TEST_F(OrbiterTest, AnOverflowingAssignmentKeepsItsCoordinateAndTheStepGoesOn) {
  // 1e4932 itself is still finite, but times 3.141593 it passes the largest extended value, about
  // 1.19e4932.
  OrbiterPair pair = pairWith({10, 1e4932_real, 2.5_real}, kTenTwentyEightTwoAndAHalf);  // x * rho overflows
  const Real h = orbit::timeStepSoundOff;
  Real x = pair.orbiterA.x, y = pair.orbiterA.y, z = pair.orbiterA.z;
  orbit::advanceOrbiter(s_, pair.orbiterA, h);
  // x: y - x is 0 at the start, so x is unchanged; y overflows and keeps its
  // value; z is updated with the new x and the kept y.
  x = h * ((y - x) * 10) + x;
  const Real expectedZ = h * (y * x - z * 2.5_real) + z;
  EXPECT_EQ(pair.orbiterA.x, x);
  EXPECT_EQ(pair.orbiterA.y, y);
  EXPECT_EQ(pair.orbiterA.z, expectedZ);
  // Guards against a step that stops at the failed y, which would leave z untouched.
  EXPECT_NE(pair.orbiterA.z, z);
  EXPECT_EQ(ServicesProbe::pendingArithmeticFault(s_), services::ArithmeticFaults::kOverflow);
}

TEST_F(OrbiterTest, FaultsAreToldApartAndTheFirstIsKept) {
  Real target = 1;
  services::ArithmeticFaults faults;
  services::guardedAssign(target, faults, [] {
    const Real big = opaque(1e4000_real);
    // The square becomes infinity before the multiplication by zero, which is an invalid operation
    // of its own. Overflow is reported because it came first.
    return (big * big) * 0.0_real;  // overflow first, then inf x 0
  });
  EXPECT_EQ(target, 1);
  EXPECT_EQ(faults.take(), services::ArithmeticFaults::kOverflow);
  services::guardedAssign(target, faults, [] {
    const Real zero = opaque(Real{});
    return services::squareRoot(-1.0_real - zero);
  });
  EXPECT_EQ(target, 1);
  // Reading the fault also clears it; otherwise the earlier overflow would still be the first and
  // hide this one.
  EXPECT_EQ(faults.take(), services::ArithmeticFaults::kInvalid);
  services::guardedAssign(target, faults, [] {
    const Real zero = opaque(Real{});
    return 1 / zero;
  });
  // This must come before the take below, while the division by zero is still pending.
  faults.note(services::ArithmeticFaults::kOverflow);  // a later fault does not replace the first
  EXPECT_EQ(faults.take(), services::ArithmeticFaults::kDivisionByZero);
}

}  // namespace
}  // namespace attractor::testing
