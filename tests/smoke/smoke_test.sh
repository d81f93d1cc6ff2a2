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
#   smoke_test.sh ATTRACTOR SIMULATOR SCREENSHOT_PROBE AUDIO_PROBE WORKDIR DRAWING
set -euo pipefail
program=$1 sim=$2 probe=$3 audio_probe=$4 work=$5 drawing=$6
rm -rf "$work" && mkdir -p "$work/pictures"
export ATTRACTOR_DRAWING=$drawing
# Passes of 8 s, so that the pictures of a run are all of its first pass.
export ATTRACTOR_SPEED=0.25

# The simulator's shots of the first session: the view menu and the first
# second of a sound-off run.
values=$'wait 0.2\ntype 10\\n\nwait 0.2\ntype 28\\n\nwait 0.2\ntype 2.7\\n\nwait 0.2\ntype 10\\n\nwait 0.2\ntype 28\\n\nwait 0.2\ntype 2.7\\n'
cat >"$work/sim.script" <<EOF
wait 0.5
key a
wait 0.5
shot $work/sim-view-menu.png
key 2
wait 0.5
key 0
$values
wait 1
shot $work/sim-run.png
key F1
EOF
"$sim" --speed 0.25 "$work/sim.script" >"$work/sim.log" 2>&1 || { echo "smoke: the simulator failed"; cat "$work/sim.log"; exit 1; }

trap 'kill ${xvfb:-} 2>/dev/null || true; [ -n "${app:-}" ] && kill $app 2>/dev/null || true; [ -n "${wm:-}" ] && kill $wm 2>/dev/null || true' EXIT
# Another X server starting at the same moment may take the display number
# this one chose; then it ends at once, and another try finds a free one.
for _ in 1 2 3; do
  : >"$work/display"
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  sleep 0.2
  kill -0 "$xvfb" 2>/dev/null && [ -s "$work/display" ] && break
done
kill -0 "$xvfb" 2>/dev/null || { echo "smoke: no virtual X display"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

shot() {  # waits for the screen to settle, then takes a picture of the window
  sleep 1
  import -window "$window" "$work/$1.png"
}
expect() {
  local name=$1; shift
  "$probe" "$work/$name.png" "$@" || { echo "smoke: the $name screen is not as expected ($work/$name.png)"; exit 1; }
}
size() {  # the window's WIDTH HEIGHT
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
  echo "$WIDTH $HEIGHT"
}
at_least() {  # WHAT: the window is at least 640x480
  local w h
  read -r w h < <(size)
  if [ "$w" -lt 640 ] || [ "$h" -lt 480 ]; then
    echo "smoke: $1 left the window ${w}x${h}"
    exit 1
  fi
}
title_is() {  # PATTERN WHAT: the window's title matches the glob PATTERN
  # shellcheck disable=SC2254
  case "$(xdotool getwindowname "$window")" in
    $1) ;;
    *) echo "smoke: the title does not say $2: $(xdotool getwindowname "$window")"; exit 1 ;;
  esac
}
ended() {  # the program ended with status 0
  local status=0
  timeout 20 tail --pid=$app -f /dev/null || { echo "smoke: the program did not end after F1"; exit 1; }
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
shot title
expect title "${title_checks[@]}"
first_size=$(size)
# Full screen: the display covered; back: the window's size, the picture whole.
xdotool key --window "$window" alt+Return
shot full-screen
expect full-screen size:1280x1024 "${title_checks[@]}"
xdotool key --window "$window" alt+Return
shot windowed-again
[ "$(size)" = "$first_size" ] || { echo "smoke: full screen came back at $(size), not $first_size"; exit 1; }
expect windowed-again "${title_checks[@]}"

xdotool key --window "$window" a
shot view-menu
expect view-menu lit:7:10-29 lit:12:10-35 dark:18 dark:25 same:"$work/sim-view-menu.png"
# Print Screen keeps the picture at the screen's own size, as the simulator's
# shot of it, and the title says where.
xdotool key --window "$window" Print
# The picture takes its name once it is whole on the disk, which a busy
# disk may take a while to say.
for _ in $(seq 100); do
  kept=("$work"/pictures/attractor-*.png)
  [ -f "${kept[0]}" ] && break
  sleep 0.1
done
[ -f "${kept[0]}" ] || { echo "smoke: Print Screen left no picture in $work/pictures"; exit 1; }
expect "pictures/$(basename "${kept[0]}" .png)" exact:"$work/sim-view-menu.png"
for _ in $(seq 100); do
  case "$(xdotool getwindowname "$window")" in *"picture saved as"*) break ;; esac
  sleep 0.1
done
title_is "*picture saved as ${kept[0]}*" "where the picture went"
# With no folder to take it (the pictures folder gone, the home folder
# missing) the title and standard error say so.
rm -r "$work/pictures"
xdotool key --window "$window" Print
sleep 0.3
title_is "*the picture was not saved: $work/no-home/attractor-*" "that the picture was not saved"
grep -q "the picture was not saved" "$work/stderr" || { echo "smoke: nothing on standard error about the picture"; exit 1; }

xdotool key --window "$window" 2
shot sound-menu
expect sound-menu lit:8:10-22 lit:12:10-38 dark:7
xdotool key --window "$window" 0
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
# The sound-off run, half a second and more after the simulator's shot of
# its first second: all of that is drawn, at the first size and after a
# resize, whichever way the window is drawn.
sleep 0.5
shot run
[ "$(size)" = "$first_size" ] || { echo "smoke: the window is $(size), not its first size $first_size"; exit 1; }
expect run like:"$work/sim-run.png"
title_is "Chaos Pairs" "only the program's name once the note's time is over"
xdotool windowsize "$window" 1000 700
shot run-resized
[ "$(size)" = "1000 700" ] || { echo "smoke: the window did not take 1000x700 ($(size))"; exit 1; }
expect run-resized like:"$work/sim-run.png"
xdotool windowsize "$window" 300 200
sleep 0.5
at_least "xdotool windowsize 300 200 without a window manager"
# The program may close its window before the key release is sent.
xdotool key --window "$window" F1 2>/dev/null || true
ended

# --- Under a window manager.
openbox >"$work/openbox.log" 2>&1 &
wm=$!
sleep 1
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.f32" "$program" \
  >"$work/stdout2" 2>"$work/stderr2" &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Chaos Pairs$' | head -n1)
xdotool windowactivate --sync "$window"  # the keys go where the window manager sends them
xprop -id "$window" WM_NORMAL_HINTS | grep -q "minimum size: 640 by 480" ||
  { echo "smoke: no smallest size in the window's hints"; xprop -id "$window" WM_NORMAL_HINTS; exit 1; }
xdotool windowsize "$window" 300 200
sleep 0.5
at_least "xdotool windowsize 300 200 under a window manager"

xdotool key --window "$window" a
sleep 0.5
xdotool key --window "$window" 2
sleep 0.5
xdotool key --window "$window" 1
shot parameters-sound
expect parameters-sound lit:8:10-25 lit:10:10-52 dark:12
values
# The XZ view: from the start point the path first swings high to the right
# (with sound on each step waits for its tones, so this takes a while).
sleep 2
shot run-sound
expect run-sound plane:520-625:20-160
# Escape returns to the menus only when it is waiting as a pass starts; with
# sound on a step waits about 20 ms for its tones after its polls, and the
# first pass ends about 21 s in, so presses every 10 ms around then leave one
# waiting. The view menu is then drawn whole again, as the simulator draws it.
sleep 16
mapfile -t presses < <(yes Escape | head -n 400)
xdotool key --window "$window" --delay 10 "${presses[@]}"
shot view-menu-again
expect view-menu-again same:"$work/sim-view-menu.png"
xdotool key --window "$window" x
ended
slowed=()
if [ -n "${ATTRACTOR_SMOKE_SLOWED:-}" ]; then slowed=(--slowed); fi
"$audio_probe" "${slowed[@]}" "$work/audio.f32" 48000 || { echo "smoke: the recorded sound is not as expected"; exit 1; }

# SIGTERM in the middle of the title's rising run: the status shells
# expect, and the tone fades out rather than breaking off with a click.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/terminated.f32" "$program" >"$work/stdout3" 2>"$work/stderr3" &
app=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Chaos Pairs$' >/dev/null
# Half a second of sound sent (the run lasts 1.2 s), however slowly the
# program started.
for _ in $(seq 200); do
  [ "$(stat -c %s "$work/terminated.f32" 2>/dev/null || echo 0)" -ge $((48000 * 4 / 2)) ] && break
  sleep 0.05
done
kill -TERM $app
status=0
wait $app || status=$?
app=
[ "$status" -eq 143 ] || { echo "smoke: SIGTERM ended with status $status, not 143"; exit 1; }
"$audio_probe" --ended-at-once "$work/terminated.f32" 48000 || { echo "smoke: the end at once clicks"; exit 1; }
echo "smoke ($drawing): the title, full screen and back, the view menus and a run at two sizes as the simulator" \
  "shows them, Print Screen, the smallest size with and without a window manager, parameters typed on the keypad" \
  "and with a German layout, a sound-on run, the exits and SIGTERM as expected"
