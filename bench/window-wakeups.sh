#!/usr/bin/env bash
# How often each thread of the window wakes, and what share of a core it
# takes, while the program waits at the title, the view menu, the sound
# menu and the first number's prompt, SECONDS each (default 5), under a
# virtual X display with software rendering and no sound device: the
# voluntary context switches per second and the share of a core of every
# thread (/proc/PID/task/*/status and schedstat), the logic's thread named
# "logic" (of the threads beside the main one that keep the program's name,
# the one that wakes most at the title), the others by their names, those
# that did nothing left out; last the ratio of the logic's wake-ups at the
# title and the view menu, measured in one run. The title redraws its frame
# on every poll, the menus and the prompt change nothing until a key.
#   bench/window-wakeups.sh [SECONDS] [path/to/attractor]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
program=${2:-build/default/programs/attractor}
work=$(mktemp -d)
trap 'for p in ${app:-} ${xvfb:-}; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
SDL_AUDIODRIVER=dummy "$program" >/dev/null 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Chaos Pairs$' | head -n1)

# Each thread's voluntary switches and time on a core: "tid name switches nanos".
sample() {
  local task
  for task in /proc/"$app"/task/*; do
    echo "${task##*/} $(tr -d " " <"$task/comm") $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status") \
$(cut -d' ' -f1 "$task/schedstat")"
  done
}
measure() {
  sleep 1  # the screen drawn, the waits settled
  sample >"$work/before"
  sleep "$seconds"
  sample >"$work/after"
  if [ ! -e "$work/logic" ]; then
    awk -v main="$app" 'NR == FNR { sw[$1] = $3; program[$1] = $2; next }
      ($1 in sw) && $1 != main && $2 == program[main] && $3 - sw[$1] > most { most = $3 - sw[$1]; logic = $1 }
      END { print logic }' "$work/before" "$work/after" >"$work/logic"
  fi
  awk -v s="$seconds" -v screen="$1" -v main="$app" -v logic="$(cat "$work/logic")" '
    NR == FNR { sw[$1] = $3; tk[$1] = $4; next }
    ($1 in sw) {
      name = $1 == main ? "main" : ($1 == logic ? "logic" : $2)
      wakes = ($3 - sw[$1]) / s
      if (wakes > 0 || name == "logic")
        printf "%-11s %-16s %10.1f %8.3f\n", screen, name, wakes, 100 * ($4 - tk[$1]) / 1e9 / s
    }' "$work/before" "$work/after"
}
printf '%-11s %-16s %10s %8s\n' screen thread 'wakes/s' 'core %'
measure title | tee "$work/title"
xdotool key --window "$window" space
measure menu | tee "$work/menu"
xdotool key --window "$window" 1
measure 'sound menu'
xdotool key --window "$window" 0
measure prompt
awk 'NR == FNR { if ($2 == "logic") t = $3; next } $2 == "logic" && $3 > 0 {
       printf "the logic thread wakes %.0f times less at the view menu than at the title\n", t / $3 }' \
  "$work/title" "$work/menu"
