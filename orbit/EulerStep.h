#pragma once
// The arithmetic of one orbiter's Euler step, in the fixed order and
// grouping that decide its rounding. Inline: the run takes two of these
// steps between its polls, and a call costs a third of a step.
#include "services/reals/Reals.h"

namespace attractor::orbit::euler {

using services::Real;

[[gnu::always_inline]] inline Real nextX(Real x, Real y, Real sigma, Real h) {
  const Real t1 = y - x;
  const Real t2 = t1 * sigma;
  const Real t3 = h * t2;
  return t3 + x;
}

// Evaluated as (x rho - y) - z x, not x (rho - z) - y: the grouping fixes the rounding.
[[gnu::always_inline]] inline Real nextY(Real x, Real y, Real z, Real rho, Real h) {
  const Real t1 = x * rho;
  const Real t2 = t1 - y;
  const Real t3 = z * x;
  const Real t4 = t2 - t3;
  const Real t5 = h * t4;
  return t5 + y;
}

[[gnu::always_inline]] inline Real nextZ(Real x, Real y, Real z, Real beta, Real h) {
  const Real t1 = y * x;
  const Real t2 = z * beta;
  const Real t3 = t1 - t2;
  const Real t4 = h * t3;
  return t4 + z;
}

}  // namespace attractor::orbit::euler
