#!/usr/bin/env bash
# Writes the golden sessions' expected files in tests/golden/ anew from
# attractor-sim. Run it only after a change that is meant to change what
# the program shows or sounds, and look at the diff before committing.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target attractor-sim >/dev/null
sim=build/default/programs/attractor-sim
golden=tests/golden
sed "s|OUT/|$golden/|" "$golden/title-and-menus.script" | "$sim" --tones "$golden/tones.log" -
"$sim" --tones "$golden/sound-on-run.tones" "$golden/sound-on-run.script"
git status --short -- "$golden"
