#!/usr/bin/env bash
# The keys as the system's layout and lock states have them, from the first
# key: under a virtual X display without a window manager, with a German
# layout and Num Lock turned on before the program starts (the pointer kept
# off the window, so that the window never gains focus). At the first
# prompt a dead key followed by a key it does not combine with (acute, then
# AltGr+Q) types "@", never the "q" of that place on a US keyboard, and
# circumflex twice types "^"; Escape clears the line. Then the six values
# are typed on the keypad (the point on the main block, where the German
# keypad has a comma) and ended by the keypad's Enter, and the run draws
# what the simulator draws for the same six values. Every wait is for what
# is watched: the window, the prompt's text, the picture.
#   layout_keys_test.sh ATTRACTOR ATTRACTOR_SIM SCREENSHOT_PROBE WORKDIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/virtual_display.sh"
program=$1 sim=$2 probe=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
fail() { echo "keypad: $*"; exit 1; }

# The simulator's picture a second into the sound-off run of 10, 28, 2.7
# twice; the window's, later in the same pass, holds all of it.
printf '%s\n' 'wait 0.5' 'key a' 'wait 0.5' 'key 2' 'wait 0.5' 'key 0' \
  'wait 0.2' 'type 10\n' 'wait 0.2' 'type 28\n' 'wait 0.2' 'type 2.7\n' \
  'wait 0.2' 'type 10\n' 'wait 0.2' 'type 28\n' 'wait 0.2' 'type 2.7\n' \
  'wait 1' "shot $work/sim-run.png" 'key F1' >"$work/sim.script"
"$sim" --speed 0.25 "$work/sim.script" >"$work/sim.log" 2>&1 || fail "the simulator failed: $(cat "$work/sim.log")"

trap 'kill ${xvfb:-} 2>/dev/null || true; [ -n "${app:-}" ] && kill $app 2>/dev/null || true' EXIT
# -noreset: the lock states and the layout set before the program stay when
# the tools that set them have gone.
start_virtual_display "$work" -noreset

setxkbmap -layout de
xdotool mousemove 0 0
xdotool key Num_Lock  # through the server, which locks it
SDL_AUDIODRIVER=dummy "$program" --speed=0.25 >"$work/stdout" 2>"$work/stderr" &
app=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --pid "$app" --name '^Chaos Pairs$' | head -n1)
[ -n "$window" ] || fail "no window"

until_shows() {  # WHAT CHECK...: waits until the window's picture passes the checks
  local what=$1 until=$((SECONDS + 120)); shift
  # The bound is for a machine so loaded that the picture never comes; a
  # sanitised build on a busy one takes tens of seconds for a step.
  while [ "$SECONDS" -lt "$until" ]; do
    import -window "$window" "$work/now.png" 2>/dev/null && "$probe" "$work/now.png" "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  cp "$work/now.png" "$work/$what.png" 2>/dev/null || true
  fail "the window never showed $what ($work/$what.png): $("$probe" "$work/now.png" "$@" 2>&1 | tail -n1)"
}
# The title takes any key; the menus theirs.
until_shows "the title" lit:7:21-56
xdotool key --window "$window" a
until_shows "the view menu" lit:7:10-29 lit:12:10-35
xdotool key --window "$window" 2
until_shows "the sound menu" lit:8:10-22
xdotool key --window "$window" 0
until_shows "the first prompt" lit:10:10-52
xdotool key --window "$window" dead_acute ISO_Level3_Shift+q
until_shows "'@' typed after a dead acute" "text:10:54:@"
xdotool key --window "$window" dead_circumflex dead_circumflex
until_shows "'^' typed by circumflex twice" "text:10:54:@^ "
xdotool key --window "$window" Escape
until_shows "the line cleared" "text:10:54:  "
# The keypad's keys by their Num Lock off names: their codes are the same
# either way, and xdotool would otherwise press Num Lock itself.
for value in "KP_End KP_Insert" "KP_Down KP_Up" "KP_Down period KP_Home" \
             "KP_End KP_Insert" "KP_Down KP_Up" "KP_Down period KP_Home"; do
  # shellcheck disable=SC2086
  xdotool key --window "$window" --delay 30 $value
  # Where the answer starts, after prompts of three lengths.
  case $value in
    "KP_End KP_Insert") typed=10 column=54 ;;
    "KP_Down KP_Up") typed=28 column=55 ;;
    *) typed=2.7 column=53 ;;
  esac
  until_shows "$typed typed on the keypad" "text:10:$column:$typed"
  xdotool key --window "$window" KP_Enter
done
until_shows "the run of the values typed" like:"$work/sim-run.png"
xdotool key --window "$window" F1 2>/dev/null || true
ends_within 120 $app || fail "the program did not end after F1"
status=0
wait $app || status=$?
app=
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/stderr")"
echo "keypad: with Num Lock on before the start and a German layout, the keypad's values are the run's"
