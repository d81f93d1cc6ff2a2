// Writes the x87's digests for the software extended type's test, for the
// machines that have no x87 to compare with:
//   record_soft_vectors > tests/data/soft-extended-vectors.txt
#include <cinttypes>
#include <cstdio>

#include "tests/support/FpuOutcomes.h"

int main() {
  using namespace attractor::testing;
  std::printf(
      "# The x87's outcomes (result bits and fault flags) for the operands of\n"
      "# tests/support/SoftVectors.h: per operation, the digest of the first 1,000,000\n"
      "# and of the first 10,000,000. Made on x86-64 by\n"
      "#   build/default/tests/record_soft_vectors > tests/data/soft-extended-vectors.txt\n");
  for (const SoftOp op : kSoftOps) {
    SoftOperandSource source(seedOf(op));
    SoftDigest digest;
    for (int i = 1; i <= 10'000'000; ++i) {
      digest.add(onTheFpu(op, source.next(op)));
      if (i == 1'000'000 || i == 10'000'000) {
        std::printf("%s %d %016" PRIx64 "\n", std::string(nameOf(op)).c_str(), i, digest.value());
      }
    }
  }
  return 0;
}
