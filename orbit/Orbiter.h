#pragma once
// The two orbiters and their explicit Euler step of the Lorenz system, in
// 80-bit extended precision with a fixed order of operations.
#include <cmath>

#include "orbit/EulerStep.h"
#include "services/Services.h"
#include "services/reals/Reals.h"

namespace attractor::orbit {

using services::Real;

struct LorenzParams {
  Real sigma{};  // Prandtl number
  Real rho{};    // Rayleigh number
  Real beta{};   // the third parameter
};

struct Orbiter {
  Real x{};
  Real y{};
  Real z{};
  LorenzParams params;
};

// The start of all six coordinates: the double 3.141593 (not pi), widened.
inline constexpr Real orbitStart = services::fromDouble(3.141593);
// Time steps, single-precision constants widened: sound off and sound on.
inline constexpr Real timeStepSoundOff = services::fromSingle(0.001F);
inline constexpr Real timeStepSoundOn = services::fromSingle(0.01F);

struct OrbiterPair {
  Orbiter orbiterA;
  Orbiter orbiterB;
};

// One Euler step of one orbiter with its own parameters. Each of the three
// assignments is a statement boundary and follows the fault convention.
void advanceOrbiter(services::Services& s, Orbiter& orbiter, Real timeStep);

void placeAtStart(services::Services& s, OrbiterPair& pair);

namespace euler {
// The step computed whole and kept when every coordinate is finite, which
// from finite operands means no assignment faulted; false, with the orbiter
// untouched, otherwise.
inline bool stepIfFinite(Orbiter& o, Real h) {
  const Real x = nextX(o.x, o.y, o.params.sigma, h);
  const Real y = nextY(x, o.y, o.z, o.params.rho, h);
  const Real z = nextZ(x, y, o.z, o.params.beta, h);
  if (!(services::isFinite(x) && services::isFinite(y) && services::isFinite(z))) [[unlikely]] {
    return false;
  }
  o.x = x;
  o.y = y;
  o.z = z;
  return true;
}
}  // namespace euler

namespace detail {
// The three assignments one by one, each under the fault convention, with
// a statement boundary before each unless they have been passed already.
[[gnu::noinline, gnu::cold]] void guardedStep(services::Services& s, Orbiter& o, Real timeStep, bool boundariesPassed);
}  // namespace detail

// Both orbiters' steps. Inline, with one charge for the six statement
// boundaries when nothing can happen at them. The orbiters are stepped one
// after the other: each chain of dependent operations then fits the FPU's
// registers and the processor overlaps the two chains itself.
inline void advanceBoth(services::Services& s, OrbiterPair& pair, Real timeStep) {
  if (s.passStatementBoundaries(6)) [[likely]] {
    for (Orbiter* o : {&pair.orbiterA, &pair.orbiterB}) {
      if (!euler::stepIfFinite(*o, timeStep)) [[unlikely]] {
        detail::guardedStep(s, *o, timeStep, true);
      }
    }
    return;
  }
  advanceOrbiter(s, pair.orbiterA, timeStep);
  advanceOrbiter(s, pair.orbiterB, timeStep);
}

}  // namespace attractor::orbit
