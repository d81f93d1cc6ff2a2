#!/usr/bin/env bash
# Sessions recorded in the real window and killed (SIGKILL) mid-run leave
# their journal: attractor-layers typed through the menus into a run, and
# at a moment of the run different for each (KILLS of them, AT_ONCE
# windows side by side on one virtual display at a time, two unless given,
# at most four: the test holds one of the slots for tests in real time) a picture of the window is taken, an
# "a" pressed (which the run takes and ignores, so its moment is in the
# journal) and the program killed 2 s later. Each journal must reach at
# least 1 s past the "a" (so it was on the disk within a second of the
# kill), replay in the simulator with one line saying where it was cut, and
# the simulator's shots 1 s before the "a" and at it must hold the
# window's picture between them. PART/PARTS runs only every PARTS-th of
# the KILLS moments, from the PART-th on, so that PARTS tests side by side
# run them all.
#   kept_journal_test.sh ATTRACTOR_LAYERS ATTRACTOR_SIM PROBE WORKDIR [KILLS [AT_ONCE [PART/PARTS]]]
set -euo pipefail
program=$1 sim=$2 probe=$3 work=$4 kills=${5:-20} atOnce=${6:-2} part=${7:-1/1}
[[ $part =~ ^([0-9]+)/([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -ge 1 ] && [ "${BASH_REMATCH[1]}" -le "${BASH_REMATCH[2]}" ] ||
  { echo "kept journal: PART/PARTS is two numbers, 1 <= PART <= PARTS, not '$part'"; exit 2; }
first=$((BASH_REMATCH[1] - 1)) every=${BASH_REMATCH[2]}
atOnce=$((atOnce > 4 ? 4 : atOnce)) # the display holds four windows side by side
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work"

# shellcheck source=virtual_display.sh
. "$here/virtual_display.sh"
start_virtual_display "$work"
trap 'kill $xvfb 2>/dev/null || true; jobs -p | xargs -r kill 2>/dev/null || true' EXIT

# N SLOT DELAY: one recording, killed DELAY seconds into its run; the
# window in its own place on the display (SLOT).
one() {
  local n=$1 slot=$2 delay=$3 dir=$work/$1 app window
  mkdir -p "$dir"
  env SDL_AUDIODRIVER=dummy "$program" --record="$dir/kept.session" >"$dir/out" 2>"$dir/err" &
  app=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" | head -n1)
  xdotool windowsize "$window" 640 480 windowmove "$window" $((slot % 2 * 640)) $((slot / 2 * 500))
  sleep 1.5
  for keys in a 2 0 "1 0 Return" "2 8 Return" "2 period 5 Return" "1 0 Return" "2 8 Return" "2 period 7 Return"; do
    # shellcheck disable=SC2086
    xdotool key --window "$window" --delay 40 $keys
    sleep 0.3
  done
  sleep "$delay"
  import -window "$window" "$dir/window.png"
  xdotool key --window "$window" a
  sleep 2
  kill -KILL "$app"
  wait "$app" 2>/dev/null || true
  if [ -e "$dir/kept.session" ] || [ ! -s "$dir/kept.session.journal" ]; then
    echo "journal $n: no journal, or a session file although killed"; return 1
  fi
  # The earlier shot a second before the "a": the picture is taken, then
  # the "a" typed, which a loaded machine may take most of a second over.
  read -r marked end < <("$here/session_shots.py" "$dir/kept.session.journal" "$dir/shots.session" "$dir" 1e61 1)
  if ! python3 -c "import sys; from decimal import Decimal as D; sys.exit(0 if D('$end') >= D('$marked') + 1 else 1)"; then
    echo "journal $n: it ends at $end s, less than a second past the \"a\" at $marked s (killed 2 s after it)"; return 1
  fi
  local status=0
  "$sim" "$dir/shots.session" >"$dir/sim.out" 2>"$dir/sim.err" || status=$?
  if [ "$status" -ne 0 ] || [ "$(wc -l <"$dir/sim.err")" -ne 1 ] || ! grep -q "cut short at line" "$dir/sim.err"; then
    echo "journal $n: the simulator did not replay it to its cut (status $status)"; cat "$dir/sim.err"; return 1
  fi
  "$probe" between "$dir/window.png" "$dir/earlier.png" "$dir/later.png" >"$dir/probe.out" || {
    echo "journal $n: the window's picture is not between the replay's shots ($dir)"; cat "$dir/probe.out"; return 1; }
  echo "journal $n: killed $delay s into the run, the journal reaches $end s (the \"a\" at $marked s), pictures alike"
}

# The moments spread over the run's first eight seconds, from the moment a
# second after it began (so that the earlier shot shows the run too), in a
# shuffled order, so that each round of windows has early and late ones.
mapfile -t delays < <(python3 -c "
import random
random.seed(7)
d = [round(1.4 + 6.6 * (i + random.random()) / $kills, 2) for i in range($kills)]
random.shuffle(d)
print('\n'.join(map(str, d)))")
mine=()
for ((n = first; n < kills; n += every)); do mine+=("$n"); done
failed=0
for ((round = 0; round < ${#mine[@]}; round += atOnce)); do
  pids=()
  for ((i = round; i < round + atOnce && i < ${#mine[@]}; i++)); do
    one "${mine[$i]}" $((i - round)) "${delays[${mine[$i]}]}" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
done
[ "$failed" -eq 0 ] || { echo "kept journal: $failed of ${#mine[@]} journals failed"; exit 1; }
echo "kept journal: ${#mine[@]} of $kills windows (part $part) killed at moments of their run each left a journal within a second of the kill that replays to the window's pictures"
