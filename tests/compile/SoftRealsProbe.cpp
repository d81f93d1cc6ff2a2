// Compiled with the software reals by each compiler at hand (the web
// page's is clang 14): the logic's constants are constant expressions.
#include "orbit/OrbitRun.h"
#include "orbit/Orbiter.h"

namespace {

static_assert(attractor::orbit::orbitStart.significand() == 0xc90fdc1615ebf800);
static_assert(attractor::orbit::timeStepSoundOff.signAndExponent() == 0x3ff5);

}  // namespace

int main() {
  return 0;
}
