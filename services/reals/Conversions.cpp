/*
 * Rounds toward minus infinity, so -2.5 gives -3, in either build.
 */
#include "services/reals/Conversions.h"

#include <cmath>

namespace attractor::services {

Real floorOf(Real x) {
#if defined(ATTRACTOR_REALS_IN_SOFTWARE)
  return x.floor();
#else
  return std::floor(x);
#endif
}

}  // namespace attractor::services
