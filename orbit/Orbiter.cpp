/*
 * Steps the orbiters: whole and unguarded where the boundaries can be passed at once, otherwise as
 * three guarded assignments.
 */
#include "orbit/Orbiter.h"

namespace attractor::orbit {

void detail::guardedStep(services::Services& s, Orbiter& o, Real h, bool boundariesPassed) {
  if (!boundariesPassed) {
    s.checkExitKey();
  }
  s.guardedAssign(o.x, [&] { return euler::nextX(o.x, o.y, o.params.sigma, h); });
  if (!boundariesPassed) {
    s.checkExitKey();
  }
  // Reads the x just assigned, or the old x if that assignment faulted, so the order x, y, z must
  // stay.
  s.guardedAssign(o.y, [&] { return euler::nextY(o.x, o.y, o.z, o.params.rho, h); });
  if (!boundariesPassed) {
    s.checkExitKey();
  }
  s.guardedAssign(o.z, [&] { return euler::nextZ(o.x, o.y, o.z, o.params.beta, h); });
}

void advanceOrbiter(services::Services& s, Orbiter& o, Real h) {
  if (s.passStatementBoundaries(3)) [[likely]] {
    if (!euler::stepIfFinite(o, h)) [[unlikely]] {
      // The failed try left the orbiter untouched, so this starts from the same operands; true
      // avoids passing the three boundaries twice.
      detail::guardedStep(s, o, h, true);
    }
    return;
  }
  detail::guardedStep(s, o, h, false);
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

}  // namespace attractor::orbit
