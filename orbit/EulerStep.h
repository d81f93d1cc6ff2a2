#pragma once
// The arithmetic of one orbiter's Euler step, in the fixed order and
// grouping that decide its rounding. Inline: the run takes two of these
// steps between its polls, and a call costs a third of a step.
#include <cmath>

#include "services/Reals.h"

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

namespace euler {

inline Real nextX(Real x, Real y, const LorenzParams& p, Real h) {
  const Real t1 = y - x;
  const Real t2 = t1 * p.sigma;
  const Real t3 = h * t2;
  return t3 + x;
}

// Evaluated as (x rho - y) - z x, not x (rho - z) - y: the grouping fixes the rounding.
inline Real nextY(Real x, Real y, Real z, const LorenzParams& p, Real h) {
  const Real t1 = x * p.rho;
  const Real t2 = t1 - y;
  const Real t3 = z * x;
  const Real t4 = t2 - t3;
  const Real t5 = h * t4;
  return t5 + y;
}

inline Real nextZ(Real x, Real y, Real z, const LorenzParams& p, Real h) {
  const Real t1 = y * x;
  const Real t2 = z * p.beta;
  const Real t3 = t1 - t2;
  const Real t4 = h * t3;
  return t4 + z;
}

// The step computed whole and kept when every coordinate is finite, which
// from finite operands means no assignment faulted; false, with the orbiter
// untouched, otherwise.
inline bool stepIfFinite(Orbiter& o, Real h) {
  const Real x = nextX(o.x, o.y, o.params, h);
  const Real y = nextY(x, o.y, o.z, o.params, h);
  const Real z = nextZ(x, y, o.z, o.params, h);
  if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(z))) [[unlikely]] {
    return false;
  }
  o.x = x;
  o.y = y;
  o.z = z;
  return true;
}

}  // namespace euler
}  // namespace attractor::orbit
