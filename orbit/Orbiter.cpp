#include "orbit/Orbiter.h"

#include <cmath>

#include "services/GuardedAssign.h"

namespace attractor::orbit {

namespace {

Real nextX(Real x, Real y, const LorenzParams& p, Real h) {
  const Real t1 = y - x;
  const Real t2 = t1 * p.sigma;
  const Real t3 = h * t2;
  return t3 + x;
}

// Evaluated as (x rho - y) - z x, not x (rho - z) - y: the grouping fixes the rounding.
Real nextY(Real x, Real y, Real z, const LorenzParams& p, Real h) {
  const Real t1 = x * p.rho;
  const Real t2 = t1 - y;
  const Real t3 = z * x;
  const Real t4 = t2 - t3;
  const Real t5 = h * t4;
  return t5 + y;
}

Real nextZ(Real x, Real y, Real z, const LorenzParams& p, Real h) {
  const Real t1 = y * x;
  const Real t2 = z * p.beta;
  const Real t3 = t1 - t2;
  const Real t4 = h * t3;
  return t4 + z;
}

// The three assignments one by one, each under the fault convention, with
// a statement boundary before each unless they have been passed already.
[[gnu::noinline, gnu::cold]] void guardedStep(services::Services& s, Orbiter& o, Real h, bool boundariesPassed) {
  auto& faults = s.arithmeticFaults();
  if (!boundariesPassed) {
    s.checkExitKey();
  }
  services::guardedAssign(o.x, faults, [&] { return nextX(o.x, o.y, o.params, h); });
  if (!boundariesPassed) {
    s.checkExitKey();
  }
  services::guardedAssign(o.y, faults, [&] { return nextY(o.x, o.y, o.z, o.params, h); });
  if (!boundariesPassed) {
    s.checkExitKey();
  }
  services::guardedAssign(o.z, faults, [&] { return nextZ(o.x, o.y, o.z, o.params, h); });
}

// The step computed whole, in registers; false when a result is not finite,
// which from finite operands means one of the assignments faulted.
struct Position {
  Real x;
  Real y;
  Real z;
};

inline bool unguardedStep(const Orbiter& o, Real h, Position& next) {
  next.x = nextX(o.x, o.y, o.params, h);
  next.y = nextY(next.x, o.y, o.z, o.params, h);
  next.z = nextZ(next.x, next.y, o.z, o.params, h);
  return std::isfinite(next.x) && std::isfinite(next.y) && std::isfinite(next.z);
}

inline void keepStep(Orbiter& o, const Position& next) {
  o.x = next.x;
  o.y = next.y;
  o.z = next.z;
}

}  // namespace

void advanceOrbiter(services::Services& s, Orbiter& o, Real h) {
  if (s.passStatementBoundaries(3)) [[likely]] {
    Position next{};
    if (unguardedStep(o, h, next)) [[likely]] {
      keepStep(o, next);
      return;
    }
    guardedStep(s, o, h, true);
    return;
  }
  guardedStep(s, o, h, false);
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
  if (s.passStatementBoundaries(6)) [[likely]] {
    // Neither orbiter reads the other, so both steps can run side by side
    // and be kept only when neither faulted.
    Orbiter& a = pair.orbiterA;
    Orbiter& b = pair.orbiterB;
    const Real ax = nextX(a.x, a.y, a.params, timeStep);
    const Real bx = nextX(b.x, b.y, b.params, timeStep);
    const Real ay = nextY(ax, a.y, a.z, a.params, timeStep);
    const Real by = nextY(bx, b.y, b.z, b.params, timeStep);
    const Real az = nextZ(ax, ay, a.z, a.params, timeStep);
    const Real bz = nextZ(bx, by, b.z, b.params, timeStep);
    if (std::isfinite(ax) && std::isfinite(ay) && std::isfinite(az) && std::isfinite(bx) && std::isfinite(by) &&
        std::isfinite(bz)) [[likely]] {
      a.x = ax;
      a.y = ay;
      a.z = az;
      b.x = bx;
      b.y = by;
      b.z = bz;
      return;
    }
    guardedStep(s, pair.orbiterA, timeStep, true);
    guardedStep(s, pair.orbiterB, timeStep, true);
    return;
  }
  advanceOrbiter(s, pair.orbiterA, timeStep);
  advanceOrbiter(s, pair.orbiterB, timeStep);
}

}  // namespace attractor::orbit
