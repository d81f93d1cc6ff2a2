#pragma once
// The two orbiters and their explicit Euler step of the Lorenz system, in
// 80-bit extended precision with the period program's order of operations.
#include "services/Reals.h"
#include "services/Services.h"

namespace attractor::orbit {

using services::Real;

struct LorenzParams {
  Real sigma = 0;  // Prandtl number
  Real rho = 0;    // Rayleigh number
  Real beta = 0;   // the third parameter
};

struct Orbiter {
  Real x = 0;
  Real y = 0;
  Real z = 0;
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
void advanceBoth(services::Services& s, OrbiterPair& pair, Real timeStep);

}  // namespace attractor::orbit
