#!/usr/bin/env bash
# Measures the share of one core that the window (attractor under a virtual
# X display, software rendering) and the page (headless Chromium) use, side
# by side in one run, at the title, the view menu and a sound-on run at
# speed 1, SECONDS each (user + system time of every thread; for the page,
# its renderer and all the browser's processes).
#   scripts/measure-cpu.sh [SECONDS] [PAGE_DIR]
# Needs build/default (the window) and build/web (scripts/build-web.sh), and
# tests/web's node modules (npm ci there).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
page=${2:-build/web/web}
program=build/default/programs/attractor
work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; [ -n "${app:-}" ] && kill $app 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
SDL_AUDIODRIVER=dummy "$program" >/dev/null 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^attractor$' | head -n1)
node scripts/measure-cpu.js "$window" "$page" "$seconds" "$app"
