#!/usr/bin/env bash
# Regenerates docs/demo.gif, the README's moving picture, with attractor-sim:
# the title, the menus and the six numbers, then four passes of
# attractor-layers in the XZ view (10, 28, 2.7 against 10, 28.2, 2.7),
# recorded at 10 frames a second.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target attractor-sim >/dev/null
{
  printf 'wait 1.5\nkey Space\nwait 0.8\nkey 2\nwait 0.8\nkey 0\nwait 0.5\n'
  for value in 10 28 2.7 10 28.2 2.7; do
    printf 'type %s\\n\nwait 0.4\n' "$value"
  done
} | ./build/default/programs/attractor-sim --layers --clock 30000 --limit 14.5 --gif docs/demo.gif - || [ $? -eq 3 ]
echo "wrote docs/demo.gif ($(stat -c %s docs/demo.gif) bytes)"
