#!/usr/bin/env bash
# The Windows window program under Wine on a virtual X display: the window
# opens with its title and shows the title screen; the view menu is the
# Linux simulator's shot of it; the sound menu and six typed numbers lead
# into a run that shows all of the simulator's shot of the same moment; F1
# ends it with status 0.
#   window_test.sh PROGRAM.exe LINUX_SIM SCREENSHOT_PROBE WORK_DIR
set -euo pipefail
program=$(realpath "$1")
sim=$(realpath "$2")
probe=$(realpath "$3")
work=$4
here=$(dirname "$(realpath "$0")")
wine_run=$here/../support/wine-run.sh
rm -rf "$work" && mkdir -p "$work"
work=$(realpath "$work")
export WINEPREFIX=${WINEPREFIX:-$work/wine-prefix}
# shellcheck source=tests/smoke/virtual_display.sh
. "$here/../smoke/virtual_display.sh"
# Passes of 8 s, so that the pictures of a run are all of its first pass.
export ATTRACTOR_SPEED=0.25

# shellcheck source=tests/smoke/reference_shots.sh
. "$here/../smoke/reference_shots.sh"
make_reference_shots "$sim" "$work" || exit 1

trap 'kill ${xvfb:-} 2>/dev/null || true; [ -n "${app:-}" ] && kill $app 2>/dev/null || true' EXIT
start_virtual_display "$work"

"$wine_run" "$program" >"$work/stdout" 2>"$work/stderr" &
app=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Chaos Pairs$' | head -n1)
[ -n "$window" ] || { echo "window: no window named Chaos Pairs"; cat "$work/stderr"; exit 1; }

shows() {  # NAME CHECK...: waits until a picture of the window passes the probe's checks
  local name=$1
  shift
  until import -window "$window" "$work/$name.png" 2>/dev/null && "$probe" "$work/$name.png" "$@" >"$work/$name.probe" 2>&1; do
    waited "the $name screen as expected ($work/$name.png)" || { cat "$work/$name.probe"; exit 1; }
  done
  wait_over
}

# The title's notes are drawn at random: its text and frame are checked,
# the menus against the simulator's shots.
shows title lit:7:21-56 lit:10:30-48 lit:15:29-65 lit:18:30-49 lit:2:1-80 lit:19:8-73 dark:1 dark:24 dark:25
xdotool key --window "$window" a 2>/dev/null
shows view-menu same:"$work/sim-view-menu.png"
xdotool key --window "$window" 2 2>/dev/null
shows sound-menu lit:8:10-22 lit:12:10-38 dark:7
xdotool key --window "$window" 0 2>/dev/null
shows parameters lit:8:10-25 lit:10:10-52 dark:12
for value in "1 0" "2 8" "2 period 7" "1 0" "2 8" "2 period 7"; do
  # shellcheck disable=SC2086
  xdotool key --window "$window" --delay 30 $value Return 2>/dev/null
done
shows run like:"$work/sim-run.png"
xdotool key --window "$window" F1 2>/dev/null
status=0
timeout 30 tail --pid=$app -f /dev/null || { echo "window: the program did not end after F1"; exit 1; }
wait $app || status=$?
app=
[ "$status" -eq 0 ] || { echo "window: exit status $status"; cat "$work/stderr"; exit 1; }
echo "window: the title, the menus and the run as the simulator's, F1 ended it with status 0"
