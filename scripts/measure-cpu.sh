#!/usr/bin/env bash
# Measures the share of one core that attractor uses on its title screen
# under a virtual X display (software rendering), over 10 s of the whole
# process (user + system time of every thread).
#   scripts/measure-cpu.sh [PROGRAM] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/default/programs/attractor}
seconds=${2:-10}
work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; [ -n "${app:-}" ] && kill $app 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
SDL_AUDIODRIVER=dummy "$program" >/dev/null 2>&1 &
app=$!
sleep 3  # past the start and the rising run
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v a="$after" -v b="$before" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.1f%% of one core\n", 100 * (a - b) / hz / s }'
