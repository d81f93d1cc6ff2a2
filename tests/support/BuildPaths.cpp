/*
 * Each function returns a macro that the build must define when compiling this.
 */
#include "tests/support/BuildPaths.h"

namespace attractor::testing {

const char* simulatorCommand() {
  return ATTRACTOR_SIM;
}
const char* goldenFolder() {
  return ATTRACTOR_GOLDEN_DIR;
}
const char* softVectorsFile() {
  return ATTRACTOR_SOFT_VECTORS;
}

}  // namespace attractor::testing
