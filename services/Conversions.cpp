/*
 * Rounds towards minus infinity, not zero: -2.5 gives -3.
 */
#include "services/Conversions.h"

#include <cmath>

namespace attractor::services {

Real floorOf(Real x) {
  return std::floor(x);
}

}  // namespace attractor::services
