#include "orbit/Orbiter.h"

#include "services/GuardedAssign.h"

namespace attractor::orbit {

void advanceOrbiter(services::Services& s, Orbiter& o, Real h) {
  auto& faults = s.arithmeticFaults();
  const LorenzParams& p = o.params;
  s.checkExitKey();
  services::guardedAssign(o.x, faults, [&] {
    const Real t1 = o.y - o.x;
    const Real t2 = t1 * p.sigma;
    const Real t3 = h * t2;
    return t3 + o.x;
  });
  s.checkExitKey();
  // Evaluated as (x rho - y) - z x, not x (rho - z) - y: the grouping fixes the rounding.
  services::guardedAssign(o.y, faults, [&] {
    const Real t1 = o.x * p.rho;
    const Real t2 = t1 - o.y;
    const Real t3 = o.z * o.x;
    const Real t4 = t2 - t3;
    const Real t5 = h * t4;
    return t5 + o.y;
  });
  s.checkExitKey();
  services::guardedAssign(o.z, faults, [&] {
    const Real t1 = o.y * o.x;
    const Real t2 = o.z * p.beta;
    const Real t3 = t1 - t2;
    const Real t4 = h * t3;
    return t4 + o.z;
  });
}

void placeAtStart(services::Services& s, OrbiterPair& pair) {
  for (Orbiter* o : {&pair.orbiterA, &pair.orbiterB}) {
    s.checkExitKey();
    o->x = orbitStart;
    s.checkExitKey();
    o->y = orbitStart;
    s.checkExitKey();
    o->z = orbitStart;
  }
}

void advanceBoth(services::Services& s, OrbiterPair& pair, Real timeStep) {
  advanceOrbiter(s, pair.orbiterA, timeStep);
  advanceOrbiter(s, pair.orbiterB, timeStep);
}

}  // namespace attractor::orbit
