#!/usr/bin/env bash
# The real program in a real window under a virtual X display, driven by
# xdotool, on one drawing path (ATTRACTOR_DRAWING: surface or renderer).
# First without a window manager: the title; full screen covers the display
# and comes back; the view menu, the view menu after a run left by Escape and
# a sound-off run at the first size and after a resize all match the
# simulator's shots of the same moments; Print Screen keeps the picture the
# simulator shows, or says why not; the window keeps its smallest size; F1
# ends it. Then under
# a window manager: the smallest size in the window's hints and held; keys typed on the keypad
# and with a German layout; a sound-on run draws (and sounds) the orbits, and
# F1 ends it with status 0. Last, SIGTERM during a tone. SDL's disk audio
# driver records the sound, which is checked too.
# Every step waits for what it looks at (the window, its picture, its size
# or title, a file), up to a bound, and then says what it waited for.
# SOUND_RUN "without" leaves the sound-on run and its recording out (it
# goes from the view menu to full screen): a sanitised build, which gains
# from running code rather than from its waits in real time, runs it on one
# drawing path, where it runs the same sound and logic as on the other.
#   smoke_test.sh ATTRACTOR SIMULATOR SCREENSHOT_PROBE AUDIO_PROBE WORKDIR DRAWING [SOUND_RUN]
set -euo pipefail
program=$1 sim=$2 probe=$3 audio_probe=$4 work=$5 drawing=$6 sound_run=${7:-with}
case $sound_run in with | without) ;; *) echo "smoke: SOUND_RUN is with or without, not '$sound_run'"; exit 2 ;; esac
rm -rf "$work" && mkdir -p "$work/pictures"
# shellcheck source=tests/smoke/virtual_display.sh
. "$(dirname "$0")/virtual_display.sh"
export ATTRACTOR_DRAWING=$drawing
# Passes of 8 s, so that the pictures of a run are all of its first pass.
export ATTRACTOR_SPEED=0.25

# The simulator's shots of the first session: the view menu and the first
# second of a sound-off run.
# shellcheck source=tests/smoke/reference_shots.sh
. "$(dirname "$0")/reference_shots.sh"
make_reference_shots "$sim" "$work" || exit 1

trap 'kill ${xvfb:-} 2>/dev/null || true; [ -n "${app:-}" ] && kill $app 2>/dev/null || true; [ -n "${wm:-}" ] && kill $wm 2>/dev/null || true; [ -n "${presser:-}" ] && kill $presser 2>/dev/null || true' EXIT
start_virtual_display "$work"

shows() {  # NAME CHECK...: waits until a picture of the window passes the probe's checks
  local name=$1; shift
  # (import waits for a click when the window it was given is gone.)
  until timeout 20 import -window "$window" "$work/$name.png" 2>/dev/null && "$probe" "$work/$name.png" "$@" >"$work/$name.probe" 2>&1; do
    waited "the $name screen as expected ($work/$name.png)" || { cat "$work/$name.probe"; exit 1; }
  done
  wait_over
}
size() {  # the window's WIDTH HEIGHT
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
  echo "$WIDTH $HEIGHT"
}
sized() {  # WIDTH HEIGHT WHAT: waits until the window is WIDTH x HEIGHT
  until [ "$(size)" = "$1 $2" ]; do
    waited "$3 to leave the window ${1}x${2} (it is $(size | tr ' ' x))" || exit 1
  done
  wait_over
}
title_matches() {  # PATTERN: the window's title matches the glob PATTERN
  # shellcheck disable=SC2254
  case "$(xdotool getwindowname "$window")" in
    $1) true ;;
    *) false ;;
  esac
}
title_is() {  # PATTERN WHAT: waits until the window's title matches the glob PATTERN
  until title_matches "$1"; do
    waited "the title to say $2 (it says: $(xdotool getwindowname "$window"))" || exit 1
  done
  wait_over
}
ended() {  # the program ended with status 0
  local status=0
  ends_within 20 $app || { echo "smoke: the program did not end after F1"; exit 1; }
  wait $app || status=$?
  app=
  [ "$status" -eq 0 ] || { echo "smoke: exit status $status"; cat "$work"/stderr*; exit 1; }
}
values() {  # types 10, 28, 2.7, 10, 28, 2.7, each ended by Enter
  for value in "1 0" "2 8" "2 period 7" "1 0" "2 8" "2 period 7"; do
    # shellcheck disable=SC2086
    xdotool key --window "$window" --delay 30 $value Return
  done
}
title_checks=(lit:7:21-56 lit:10:30-48 lit:15:29-65 lit:18:30-49 lit:2:1-80 lit:19:8-73 dark:1 dark:24 dark:25)

# --- Without a window manager.
HOME="$work/no-home" XDG_PICTURES_DIR="$work/pictures" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/first.f32" "$program" \
  >"$work/stdout" 2>"$work/stderr" &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Chaos Pairs$' | head -n1)
shows title "${title_checks[@]}"
first_size=$(size)
# Full screen: the display covered; back: the window's size, the picture
# whole.
xdotool key --window "$window" alt+Return
shows full-screen size:1280x1024 "${title_checks[@]}"
xdotool key --window "$window" alt+Return
# shellcheck disable=SC2086
sized $first_size "full screen to come back"
shows windowed-again "${title_checks[@]}"

xdotool key --window "$window" a
shows view-menu lit:7:10-29 lit:12:10-35 dark:18 dark:25 same:"$work/sim-view-menu.png"
# Print Screen keeps the picture at the screen's own size, as the simulator's
# shot of it, and the title says where once it is written.
xdotool key --window "$window" Print
title_is "*picture saved as $work/pictures/attractor-*.png*" "where the picture went"
kept=("$work"/pictures/attractor-*.png)
[ -f "${kept[0]}" ] || { echo "smoke: Print Screen left no picture in $work/pictures"; exit 1; }
title_is "*picture saved as ${kept[0]}*" "where the picture went"
"$probe" "${kept[0]}" exact:"$work/sim-view-menu.png" || { echo "smoke: the picture kept is not the view menu (${kept[0]})"; exit 1; }
# With no folder to take it (the pictures folder gone, the home folder
# missing) the title and standard error say so.
rm -r "$work/pictures"
xdotool key --window "$window" Print
title_is "*the picture was not saved: $work/no-home/attractor-*" "that the picture was not saved"
grep -q "the picture was not saved" "$work/stderr" || { echo "smoke: nothing on standard error about the picture"; exit 1; }

xdotool key --window "$window" 2
shows sound-menu lit:8:10-22 lit:12:10-38 dark:7
xdotool key --window "$window" 0
shows parameters lit:8:10-25 lit:10:10-52 dark:12
# The six values, 10, 28 and 2.7 twice, each ended by Enter: the first on
# the keypad with Num Lock on, the rest with a German layout, where "+" and
# "-" sit elsewhere than on a US keyboard ("-0.5" is typed and rubbed out
# with Escape before 2.7).
typed() {  # ROW COL TEXT: waits until the line shows TEXT where typing started
  shows typed "text:$1:$2:$3"
}
# The keypad's 1 and 0 are sent by their Num Lock off names (the keys' codes
# are the same either way; otherwise xdotool presses Num Lock itself).
xdotool key --window "$window" Num_Lock
xdotool key --window "$window" --delay 30 KP_End KP_Insert
typed 10 54 10
xdotool key --window "$window" KP_Enter
setxkbmap -layout de
# The program learns of the new layout from the X server; nothing on the
# screen shows when it has, so it is given a moment.
sleep 0.3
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
# The sound-off run, once it is past the simulator's shot of its first
# second: all of that is drawn, at the first size and after a resize,
# whichever way the window is drawn.
shows run like:"$work/sim-run.png"
[ "$(size)" = "$first_size" ] || { echo "smoke: the window is $(size), not its first size $first_size"; exit 1; }
title_is "Chaos Pairs" "only the program's name once the note's time is over"
xdotool windowsize "$window" 1000 700
sized 1000 700 "xdotool windowsize 1000 700"
shows run-resized like:"$work/sim-run.png"
# Smaller than the smallest size, both ways or one: put back to it.
xdotool windowsize "$window" 300 200
sized 640 480 "xdotool windowsize 300 200 without a window manager"
xdotool windowsize "$window" 1000 200
sized 1000 480 "xdotool windowsize 1000 200 without a window manager"
# The program may close its window before the key release is sent.
xdotool key --window "$window" F1 2>/dev/null || true
ended

# --- Under a window manager.
openbox >"$work/openbox.log" 2>&1 &
wm=$!
# Ready once it names its own window on the root window (what the program
# looks at when it decides how to go full screen).
until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; do
  waited "the window manager to start" || { cat "$work/openbox.log"; exit 1; }
done
wait_over
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.f32" "$program" \
  >"$work/stdout2" 2>"$work/stderr2" &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Chaos Pairs$' | head -n1)
xdotool windowactivate --sync "$window"  # the keys go where the window manager sends them
xprop -id "$window" WM_NORMAL_HINTS | grep -q "minimum size: 640 by 480" ||
  { echo "smoke: no smallest size in the window's hints"; xprop -id "$window" WM_NORMAL_HINTS; exit 1; }
xdotool windowsize "$window" 300 200
sized 640 480 "xdotool windowsize 300 200 under a window manager"
# The text screen's own width again, where its thin strokes keep their
# brightness for the checks.
xdotool windowsize "$window" 720 540
sized 720 540 "xdotool windowsize 720 540 under a window manager"

xdotool key --window "$window" a
shows view-menu-sound lit:7:10-29 lit:12:10-35 dark:18 dark:25
if [ "$sound_run" = with ]; then
xdotool key --window "$window" 2
shows sound-menu-sound lit:8:10-22 lit:12:10-38 dark:7
xdotool key --window "$window" 1
shows parameters-sound lit:8:10-25 lit:10:10-52 dark:12
values
# The XZ view: from the start point the path first swings high to the right
# (with sound on each step waits for its tones, so this takes a while).
shows run-sound plane:520-625:20-160
# Escape returns to the menus only when it is waiting as a pass starts; with
# sound on a step waits about 20 ms for its tones after its polls, and the
# first pass ends about 21 s in, so presses every 10 ms (from one xdotool,
# evenly) until the menus show leave one waiting then (the run's polls take
# the others). The view menu is then drawn whole again, as the simulator
# draws it.
mapfile -t presses < <(yes Escape | head -n 6000)
xdotool key --window "$window" --delay 10 "${presses[@]}" 2>/dev/null &
presser=$!
limit=$((wait_limit + 30)) shows view-menu-again same:"$work/sim-view-menu.png"
# Stopped, not waited for: bash's `wait` for it once hung for good here
# with the presser gone (bash reaps it anyway).
kill $presser 2>/dev/null || true
presser=
fi
# Full screen asked of the window manager, which says so in the window's
# state (the program ends from there).
xdotool key --window "$window" alt+Return
until xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; do
  waited "the window manager to make the window full screen" || { xprop -id "$window" _NET_WM_STATE; exit 1; }
done
wait_over
xdotool key --window "$window" x
ended
slowed=()
if [ -n "${ATTRACTOR_SMOKE_SLOWED:-}" ]; then slowed=(--slowed); fi
if [ "$sound_run" = with ]; then
  "$audio_probe" "${slowed[@]}" "$work/audio.f32" 48000 || { echo "smoke: the recorded sound is not as expected"; exit 1; }
fi

# SIGTERM in the middle of the title's rising run: the status shells
# expect, and the tone fades out rather than breaking off with a click.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/terminated.f32" "$program" >"$work/stdout3" 2>"$work/stderr3" &
app=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Chaos Pairs$' >/dev/null
# A quarter of a second of the rising run sounded (it lasts 1.2 s), however
# slowly the program started: the device's recording has the tone that long.
sounding() {  # FILE SECONDS: the recording's last SECONDS are all after its first tone
  python3 - "$@" <<'PY'
import array, sys
samples = array.array("f")
with open(sys.argv[1], "rb") as f:
    data = f.read()
samples.frombytes(data[: len(data) // 4 * 4])
first = next((i for i, v in enumerate(samples) if abs(v) > 0.01), None)
sys.exit(0 if first is not None and len(samples) - first >= float(sys.argv[2]) * 48000 else 1)
PY
}
until sounding "$work/terminated.f32" 0.25 2>/dev/null; do
  waited "the title's rising run to sound" || exit 1
done
wait_over
kill -TERM $app
status=0
wait $app || status=$?
app=
[ "$status" -eq 143 ] || { echo "smoke: SIGTERM ended with status $status, not 143"; exit 1; }
"$audio_probe" --ended-at-once "$work/terminated.f32" 48000 || { echo "smoke: the end at once clicks"; exit 1; }
sounded=", a sound-on run"
[ "$sound_run" = with ] || sounded=
echo "smoke ($drawing): the title, full screen and back, the view menus and a run at two sizes as the simulator" \
  "shows them, Print Screen, the smallest size with and without a window manager, parameters typed on the keypad" \
  "and with a German layout$sounded, the exits and SIGTERM as expected"
