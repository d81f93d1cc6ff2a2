#!/usr/bin/env bash
# Sets up, builds with warnings as errors and runs every test, then again
# under AddressSanitizer with UndefinedBehaviorSanitizer and under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-dependencies.sh
jobs=$(nproc)
for preset in default asan tsan; do
  echo "== $preset"
  cmake --preset "$preset" -DATTRACTOR_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "== benchmarks (a short run, to see that they work)"
./build/default/bench/attractor_bench --benchmark_min_time=0.01 >/dev/null
echo "== all tests passed"
