#include "orbit/Orbiter.h"

#include "services/GuardedAssign.h"

namespace attractor::orbit {

void detail::guardedStep(services::Services& s, Orbiter& o, Real h, bool boundariesPassed) {
  auto& faults = s.arithmeticFaults();
  if (!boundariesPassed) {
    s.checkExitKey();
  }
  services::guardedAssign(o.x, faults, [&] { return euler::nextX(o.x, o.y, o.params, h); });
  if (!boundariesPassed) {
    s.checkExitKey();
  }
  services::guardedAssign(o.y, faults, [&] { return euler::nextY(o.x, o.y, o.z, o.params, h); });
  if (!boundariesPassed) {
    s.checkExitKey();
  }
  services::guardedAssign(o.z, faults, [&] { return euler::nextZ(o.x, o.y, o.z, o.params, h); });
}

void advanceOrbiter(services::Services& s, Orbiter& o, Real h) {
  if (s.passStatementBoundaries(3)) [[likely]] {
    if (!euler::stepIfFinite(o, h)) [[unlikely]] {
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
