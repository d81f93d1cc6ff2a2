#!/usr/bin/env bash
# The real program in a real window under a virtual X display, driven by
# xdotool: the title appears, keys reach the menus and the parameter screens,
# a sound-on run draws (and sounds) the orbits, and F1 ends it with status 0.
# SDL's disk audio driver records the sound, which is checked too.
#   smoke_test.sh ATTRACTOR SCREENSHOT_PROBE AUDIO_PROBE WORKDIR
set -euo pipefail
program=$1 probe=$2 audio_probe=$3 work=$4
rm -rf "$work" && mkdir -p "$work"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; [ -n "${app:-}" ] && kill $app 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.f32" "$program" >"$work/stdout" 2>"$work/stderr" &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Chaos Pairs$' | head -n1)

shot() {  # waits for the screen to settle, then takes a picture of the window
  sleep 1
  import -window "$window" "$work/$1.png"
}
expect() {
  local name=$1; shift
  "$probe" "$work/$name.png" "$@" || { echo "smoke: the $name screen is not as expected ($work/$name.png)"; exit 1; }
}

shot title
expect title lit:7:21-56 lit:10:30-48 lit:15:29-65 lit:18:30-49 lit:2:1-80 lit:19:8-73 dark:1 dark:24 dark:25
# Full screen and back without a window manager: the picture is whole again.
xdotool key --window "$window" alt+Return
sleep 0.5
xdotool key --window "$window" alt+Return
shot windowed-again
expect windowed-again lit:7:21-56 lit:10:30-48 lit:15:29-65 lit:18:30-49 lit:2:1-80 lit:19:8-73 dark:1 dark:24 dark:25
xdotool key --window "$window" a
shot view-menu
expect view-menu lit:7:10-29 lit:12:10-35 dark:18 dark:25
xdotool key --window "$window" 2
shot sound-menu
expect sound-menu lit:8:10-22 lit:12:10-38 dark:7
xdotool key --window "$window" 1
shot parameters
expect parameters lit:8:10-25 lit:10:10-52 dark:12
# The six values, 10, 28 and 2.7 twice, each ended by Enter: the first on
# the keypad with Num Lock on, the rest with a German layout, where "+" and
# "-" sit elsewhere than on a US keyboard ("-0.5" is typed and rubbed out
# with Escape before 2.7).
typed() {  # ROW COL TEXT: the line shows TEXT where typing started
  sleep 0.5
  import -window "$window" "$work/typed.png"
  "$probe" "$work/typed.png" "text:$1:$2:$3" || { echo "smoke: the typed line is not as expected"; exit 1; }
}
# The keypad's 1 and 0 are sent by their Num Lock off names (the keys' codes
# are the same either way; otherwise xdotool presses Num Lock itself).
xdotool key --window "$window" Num_Lock
xdotool key --window "$window" --delay 30 KP_End KP_Insert
typed 10 54 10
xdotool key --window "$window" KP_Enter
setxkbmap -layout de
sleep 0.5
xdotool key --window "$window" --delay 30 plus 2 8
typed 10 55 +28
xdotool key --window "$window" Return
xdotool key --window "$window" --delay 30 minus 0 period 5
typed 10 53 -0.5
xdotool key --window "$window" --delay 30 Escape 2 period 7 Return
for value in "1 0" "2 8" "2 period 7"; do
  # shellcheck disable=SC2086
  xdotool key --window "$window" --delay 30 $value Return
done
shot run
# The XZ view: from the start point the path first swings high to the right
# (with sound on each step waits for its tones, so this takes a while).
sleep 2
shot run
expect run plane:520-625:20-160
# The program may close its window before the key release is sent.
xdotool key --window "$window" F1 2>/dev/null || true

status=0
timeout 20 tail --pid=$app -f /dev/null || { echo "smoke: the program did not end after F1"; exit 1; }
wait $app || status=$?
app=
[ "$status" -eq 0 ] || { echo "smoke: exit status $status"; cat "$work/stderr"; exit 1; }
"$audio_probe" "$work/audio.f32" 48000 || { echo "smoke: the recorded sound is not as expected"; exit 1; }

# SIGTERM in the middle of the title's rising run: the status shells
# expect, and the tone fades out rather than breaking off with a click.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/terminated.f32" "$program" >"$work/stdout2" 2>"$work/stderr2" &
app=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Chaos Pairs$' >/dev/null
sleep 0.7
kill -TERM $app
status=0
wait $app || status=$?
app=
[ "$status" -eq 143 ] || { echo "smoke: SIGTERM ended with status $status, not 143"; exit 1; }
"$audio_probe" --ended-at-once "$work/terminated.f32" 48000 || { echo "smoke: the end at once clicks"; exit 1; }
echo "smoke: title, full screen and back, menus, parameters typed on the keypad and with a German layout, a run, the exit, and SIGTERM as expected"
