#!/usr/bin/env bash
# The simulator's real time at --speed 1 and --speed max for one scripted
# session: the title, the menus and the six numbers with 0.3 s waits, then
# a sound-off run of RUN virtual seconds (default 60), cut off by --limit.
# Prints each speed's real seconds (the menus: the mean of 20 runs) and
# their ratio, measured in one run.
#   bench/sim-speed.sh [RUN] [path/to/attractor-sim]
set -euo pipefail
cd "$(dirname "$0")/.."
run=${1:-60}
sim=${2:-build/default/programs/attractor-sim}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

menus() {
  printf 'wait 0.3\nkey Space\nwait 0.3\nkey 1\nwait 0.3\nkey 0\n'
  for value in 10 28 2.5 10 28 2.7; do
    printf 'wait 0.3\ntype %s\\n\n' "$value"
  done
}
menus >"$work/session.script"
# The run starts as the last number is read; the limit ends it RUN s later.
start=$(awk '/^wait/ { t += $2 } END { print t }' "$work/session.script")
limit=$(awk -v a="$start" -v b="$run" 'BEGIN { print a + b }')

# The mean of a few runs, each a process of its own as a user runs it.
seconds() {
  local speed=$1 reps=$2 before after
  before=$(date +%s.%N)
  for ((i = 0; i < reps; i++)); do
    "$sim" --speed "$speed" --limit "$limit" "$work/session.script" || [ $? -eq 3 ]
  done
  after=$(date +%s.%N)
  awk -v a="$before" -v b="$after" -v n="$reps" 'BEGIN { printf "%.4f", (b - a) / n }'
}

# The menus alone (the limit just before the last number is read), then the whole.
printf 'part\tspeed 1 (s)\tmax (s)\tmax / speed 1\n'
for part in menus whole; do
  if [ "$part" = menus ]; then
    saved=$limit
    limit=$(awk -v a="$start" 'BEGIN { print a - 0.001 }')
  fi
  reps=1
  [ "$part" = menus ] && reps=20
  one=$(seconds 1 "$reps")
  max=$(seconds max "$reps")
  printf '%s\t%s\t%s\t%s\n' "$part" "$one" "$max" "$(awk -v a="$one" -v b="$max" 'BEGIN { printf "%.1f", (a > 0 ? b / a : 0) }')"
  if [ "$part" = menus ]; then
    limit=$saved
  fi
done
