#!/usr/bin/env bash
# Regenerates docs/screenshot.png, the README's picture, with attractor-sim.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target attractor-sim >/dev/null
printf 'wait 1\nshot docs/screenshot.png\nkey q\nwait 0.2\nkey x\n' | ./build/default/programs/attractor-sim --clock 45000 -
echo "wrote docs/screenshot.png"
