#!/usr/bin/env bash
# Sets up, builds with warnings as errors and runs every test, then again
# under AddressSanitizer with UndefinedBehaviorSanitizer and under
# ThreadSanitizer, with the software reals on this processor (soft) and
# for ARM64 under emulation (arm64); the web page in a headless browser;
# then the format and static checks.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-dependencies.sh test
jobs=$(nproc)
for preset in default asan tsan soft arm64; do
  echo "== $preset"
  cmake --preset "$preset" -DATTRACTOR_WERROR=ON -DATTRACTOR_TESTS=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "== web"
./scripts/build-web.sh -DATTRACTOR_WERROR=ON
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/web/page_test.js build/web/web build/default/programs/attractor-sim build/web/test
node tests/web/kept_session_test.js build/web/web build/default/programs/attractor-sim build/web/kept
echo "== benchmarks (a short run, to see that they work)"
./build/default/bench/attractor_bench --benchmark_min_time=0.01 >/dev/null
echo "== format and static checks"
./scripts/check-style.sh
echo "== all tests passed"
