#!/usr/bin/env bash
# Sets up, builds and runs the demo: ./scripts/play.sh [layers]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-dependencies.sh
cmake --preset default -DATTRACTOR_TESTS=OFF -DATTRACTOR_BENCH=OFF >/dev/null
cmake --build --preset default --target attractor attractor-layers
if [ "${1:-}" = "layers" ]; then
  exec ./build/default/programs/attractor-layers
fi
exec ./build/default/programs/attractor
