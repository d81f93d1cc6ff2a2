#!/usr/bin/env bash
# Sets up; checks the format; builds with warnings as errors and runs every
# test, then again under AddressSanitizer with UndefinedBehaviorSanitizer and
# under ThreadSanitizer, with the software reals on this processor (soft) and
# for ARM64 under emulation (arm64); the web page in Chromium, Firefox and WebKit,
# one after the other, against one build, then the page's machine (sound,
# hooks, speed=max);
# then the static checks.
#
# It builds in build/check/<preset>, its own directories, so the warnings
# as errors never stay in the cache of a build made by hand (build/<preset>).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-dependencies.sh test
jobs=$(nproc)
echo "== format"
./scripts/check-style.sh format
for preset in default asan tsan soft arm64; do
  echo "== $preset"
  dir=build/check/$preset
  cmake --preset "$preset" -B "$dir" -DATTRACTOR_WERROR=ON -DATTRACTOR_TESTS=ON >/dev/null
  cmake --build "$dir" -j "$jobs"
  # The test presets' settings, given here: with --preset, ctest may look in
  # the preset's own build directory instead of --test-dir's.
  timeout=()
  if [ "$preset" = arm64 ]; then timeout=(--timeout 600); fi
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error "${timeout[@]}"
done
echo "== web"
./scripts/build-web.sh build/check/web -DATTRACTOR_WERROR=ON
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/web/features_test.js
node tests/web/page_test.js build/check/web/web build/check/default/programs/attractor-sim build/check/web/test
node tests/web/engine_test.js build/check/web/web build/check/default/programs/attractor-sim build/check/web/engine-test
node tests/web/kept_session_test.js build/check/web/web build/check/default/programs/attractor-sim build/check/web/kept
echo "== benchmarks (a short run, to see that they work)"
./build/check/default/bench/attractor_bench --benchmark_min_time=0.01 >/dev/null
echo "== static checks"
./scripts/check-style.sh tidy build/check/default
echo "== all tests passed"
