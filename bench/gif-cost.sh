#!/usr/bin/env bash
# What --gif costs the simulator a frame, against the simulator's own cost
# a frame: one scripted session (the menus, then a sound-off run of RUN
# virtual seconds, default 60) at speed 1, REPS times each without and with
# --gif at the default 10 frames a second, user and system time; prints
# both, the frames, and the ratio of the recording's extra time a frame to
# the simulator's time a frame, measured in one run.
#   bench/gif-cost.sh [RUN] [REPS] [path/to/attractor-sim]
set -euo pipefail
export LC_ALL=C  # times and awk with a decimal point
cd "$(dirname "$0")/.."
run=${1:-60}
reps=${2:-5}
sim=${3:-build/default/programs/attractor-sim}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  printf 'wait 0.3\nkey Space\nwait 0.3\nkey 1\nwait 0.3\nkey 0\n'
  for value in 10 28 2.5 10 28 2.7; do
    printf 'wait 0.3\ntype %s\\n\n' "$value"
  done
} >"$work/session.script"
limit=$(awk -v b="$run" '/^wait/ { t += $2 } END { print t + b }' "$work/session.script")
# User and system seconds of a run, the mean of REPS, each a process of its
# own: the shell's count of its children's time, to the millisecond (time's
# own is to the hundredth, a sixth of a plain run).
cpu() {
  local spent
  spent=$(
    for ((i = 0; i < reps; i++)); do
      "$sim" --speed 1 --limit "$limit" "$@" "$work/session.script" || [ $? -eq 3 ]
    done
    times
  )
  # The last line of times: the children's user and system time, as 0m1.234s.
  tail -1 <<<"$spent" | awk -v n="$reps" '{
    split($1, user, "m"); split($2, kernel, "m")
    printf "%.4f", (60 * user[1] + user[2] + 60 * kernel[1] + kernel[2]) / n
  }'
}
plain=$(cpu)
recorded=$(cpu --gif "$work/run.gif")
frames=$(awk -v l="$limit" 'BEGIN { print int(l * 10 + 0.5) }')
awk -v p="$plain" -v r="$recorded" -v f="$frames" 'BEGIN {
  printf "without --gif %.4f s, with %.4f s, %d frames: %.1f us a frame for the simulator, %.1f us more for the recording (%.1fx)\n",
    p, r, f, 1e6 * p / f, 1e6 * (r - p) / f, (r - p) / p
}'
