#!/usr/bin/env bash
# Sets up, builds and runs the demo: ./scripts/play.sh [layers]
# It builds in build/play, apart from the test builds, and installs only
# what building and running need.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-dependencies.sh play
cmake --preset play >/dev/null
cmake --build --preset play
if [ "${1:-}" = "layers" ]; then
  exec ./build/play/programs/attractor-layers
fi
exec ./build/play/programs/attractor
