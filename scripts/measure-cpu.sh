#!/usr/bin/env bash
# Measures the share of one core that the window (attractor under a virtual
# X display, software rendering) and the page (headless Chromium) use, side
# by side in one run, at the title, the view menu and a sound-on run at
# speed 1, SECONDS each (user + system time of every thread; for the page,
# its renderer and all the browser's processes). Both play to the same
# sound server of the script's own, whose sink leads nowhere, so that both
# render and hand over their sound alike. Each line ends with the page's
# time as a multiple of the window's, which compares runs on a machine whose
# other load changes, and then with the page's browser against the
# browser's own floor, measured over the same seconds in a second browser:
# a bare page whose canvas changes a little each display frame, without a
# sound (the title, the view menu) and with a silent AudioWorklet (the
# run). Last come two lines for that floor alone, once the page has gone.
# With MEASURE_THREADS=N it also names the N busiest threads of each. The
# window is given the size of the page's box (MEASURE_BOX=WxH sets that
# box; by default the page's in 960x720).
#   scripts/measure-cpu.sh [SECONDS] [PAGE_DIR]
# Needs build/default (the window) and build/web (scripts/build-web.sh), and
# tests/web's node modules (npm ci there).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
page=${2:-build/web/web}
program=build/default/programs/attractor
work=$(mktemp -d)
trap 'for p in ${app:-} ${pulse:-} ${xvfb:-}; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
# The sound server (as tests/web/engines.js starts one for the browsers).
HOME=$work XDG_RUNTIME_DIR=$work pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -F /dev/null \
  --load='module-null-sink sink_name=nowhere' \
  --load="module-native-protocol-unix socket=$work/pulse-native auth-anonymous=1" >/dev/null 2>&1 &
pulse=$!
for _ in $(seq 100); do [ -s "$work/display" ] && [ -S "$work/pulse-native" ] && break; sleep 0.1; done
[ -S "$work/pulse-native" ] || { echo "measure-cpu: the sound server did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export PULSE_SERVER="unix:$work/pulse-native"
SDL_AUDIODRIVER=pulseaudio "$program" >/dev/null 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Chaos Pairs$' | head -n1)
node scripts/measure-cpu.js "$window" "$page" "$seconds" "$app"
