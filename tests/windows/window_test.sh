#!/usr/bin/env bash
# The Windows window program under Wine on a virtual X display, without a
# window manager: the window opens with its title and shows the title
# screen; Alt+Enter makes it borderless at the display's bounds and back;
# the view menu is the Linux simulator's shot of it, and Print Screen keeps
# that picture in the Pictures folder of the Wine user, the title saying
# where (in the profile folder once Pictures is gone); the sound menu and
# six typed numbers lead into a run that shows all of the simulator's shot
# of the same moment at the first size, at the plane's own 640 x 480 and
# enlarged; F1 ends it with status 0. Then the other ends, each from a
# fresh start: Ctrl+Break while a number is typed, Alt+F4, and the window
# closed by a window manager, all with status 0;
# Ctrl+C in the console that started it (console_parent.exe, on a terminal
# of script's) with 130, as SIGINT ends the Linux window.
#   window_test.sh PROGRAM.exe LINUX_SIM SCREENSHOT_PROBE WORK_DIR CONSOLE_PARENT.exe
set -euo pipefail
program=$(realpath "$1")
sim=$(realpath "$2")
probe=$(realpath "$3")
work=$4
console_parent=$(realpath "$5")
rm -rf "$work" && mkdir -p "$work"
work=$(realpath "$work")
# shellcheck source=tests/windows/wine_window.sh
. "$(dirname "$(realpath "$0")")/wine_window.sh"
# Passes of 8 s, so that the pictures of a run are all of its first pass.
export ATTRACTOR_SPEED=0.25

# shellcheck source=tests/smoke/reference_shots.sh
. "$here/../smoke/reference_shots.sh"
make_reference_shots "$sim" "$work" || exit 1
wine_window_setup

start() {  # NAME: starts the program, sets $app and $window
  "$wine_run" "$program" >"$work/$1.out" 2>"$work/$1.err" &
  app=$!
  find_window '^Chaos Pairs$' "the window named Chaos Pairs"
}
start first

geometry() {  # the window's X Y WIDTH HEIGHT on the display
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print x, y, w, h}'
}
placed() {  # X Y WIDTH HEIGHT WHAT: waits until the window is there at that size
  until [ "$(geometry)" = "$1 $2 $3 $4" ]; do
    waited "$5 (the window is at $(geometry))" || exit 1
  done
  wait_over
}
# The decorations the window asks of a window manager (Motif's hints, which
# Wine sets from the window's style): 0 for none.
decorations() { echo $(($(xprop -id "$window" _MOTIF_WM_HINTS | awk -F', ' '{print $3}'))); }
title_checks=(lit:7:21-56 lit:10:30-48 lit:15:29-65 lit:18:30-49 lit:2:1-80 lit:19:8-73 dark:1 dark:24 dark:25)
values() {  # types 10, 28, 2.7, 10, 28, 2.7, each ended by Enter
  for value in "1 0" "2 8" "2 period 7" "1 0" "2 8" "2 period 7"; do
    # shellcheck disable=SC2086
    xdotool key --window "$window" --delay 30 $value Return 2>/dev/null
  done
}

# The title's notes are drawn at random: its text and frame are checked,
# the menus against the simulator's shots.
shows title "${title_checks[@]}"
read -r -a first_place < <(geometry)
[ "$(decorations)" != 0 ] || { echo "window: the window asks for no title bar or borders"; exit 1; }
# Alt+Enter: borderless at the display's bounds, the title whole in its
# box; again: back where it was, at its size, with its frame.
xdotool key --window "$window" alt+Return 2>/dev/null
placed 0 0 1280 1024 "Alt+Enter to cover the display"
[ "$(decorations)" = 0 ] || { echo "window: full screen still asks for decorations ($(decorations))"; exit 1; }
shows full-screen size:1280x1024 "${title_checks[@]}"
xdotool key --window "$window" alt+Return 2>/dev/null
placed "${first_place[@]}" "Alt+Enter to bring the window back"
[ "$(decorations)" != 0 ] || { echo "window: back from full screen without its title bar and borders"; exit 1; }
shows windowed-again "${title_checks[@]}"

xdotool key --window "$window" a 2>/dev/null
shows view-menu same:"$work/sim-view-menu.png"
# Print Screen: the title names the picture, in the Wine user's Pictures
# folder, and it is the simulator's shot at the screen's own size.
xdotool key --window "$window" Print 2>/dev/null
until [[ $(xdotool getwindowname "$window") =~ ^"Chaos Pairs - picture saved as "(.*attractor-[0-9]{8}-[0-9]{6}\.png)$ ]]; do
  waited "the title to say where the picture went (it says: $(xdotool getwindowname "$window"))" || exit 1
done
wait_over
kept_as=${BASH_REMATCH[1]}
[[ $kept_as =~ ^C:\\users\\[^\\]+\\Pictures\\attractor-[^\\/]+$ ]] || { echo "window: the picture went to $kept_as"; exit 1; }
kept=$(WINEDEBUG=-all winepath -u "$kept_as" 2>/dev/null)
[ "$(realpath "$(dirname "$kept")")" = "$(realpath "$HOME/Pictures")" ] ||
  { echo "window: $kept_as is not in the Wine user's Pictures folder ($HOME/Pictures)"; exit 1; }
"$probe" "$kept" exact:"$work/sim-view-menu.png" || { echo "window: the picture kept is not the view menu ($kept)"; exit 1; }
# With the Pictures folder gone, the picture goes to the user's profile
# folder, and the title says so.
rm -r "$HOME/Pictures"
xdotool key --window "$window" Print 2>/dev/null
profile_shot='^Chaos Pairs - picture saved as (C:\\users\\[^\\]+\\attractor-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.png)$'
until [[ $(xdotool getwindowname "$window") =~ $profile_shot ]]; do
  waited "the title to say the picture went to the profile folder (it says: $(xdotool getwindowname "$window"))" || exit 1
done
wait_over
kept=$(WINEDEBUG=-all winepath -u "${BASH_REMATCH[1]}" 2>/dev/null)
"$probe" "$kept" exact:"$work/sim-view-menu.png" || { echo "window: the picture in the profile folder is not the view menu ($kept)"; exit 1; }

xdotool key --window "$window" 2 2>/dev/null
shows sound-menu lit:8:10-22 lit:12:10-38 dark:7
xdotool key --window "$window" 0 2>/dev/null
shows parameters lit:8:10-25 lit:10:10-52 dark:12
values
# The run, once past the simulator's shot of its first second: all of that
# at the first size, at the plane's own size (one to one) and enlarged
# (bars beside the picture, then above and below; the window stays on the
# display, where its picture can be taken).
shows run like:"$work/sim-run.png"
for size in "640 480" "1000 700" "700 760"; do
  read -r width height <<<"$size"
  xdotool windowsize "$window" "$width" "$height"
  placed "${first_place[0]}" "${first_place[1]}" "$width" "$height" "xdotool windowsize $width $height"
  shows "run-${width}x$height" size:"${width}x$height" like:"$work/sim-run.png"
done
xdotool key --window "$window" F1 2>/dev/null
ended first F1

# Ctrl+Break while a number is typed ends the program at once; so does
# Alt+F4 at the title.
start break
shows break-title "${title_checks[@]}"
xdotool key --window "$window" a 2>/dev/null
shows break-view-menu same:"$work/sim-view-menu.png"
xdotool key --window "$window" 2 2>/dev/null
xdotool key --window "$window" 0 2>/dev/null
shows break-parameters lit:8:10-25 lit:10:10-52 dark:12
xdotool key --window "$window" 1 2>/dev/null
xdotool key --window "$window" ctrl+Break 2>/dev/null
ended break Ctrl+Break
start alt-f4
shows alt-f4-title "${title_checks[@]}"
xdotool key --window "$window" alt+F4 2>/dev/null
ended alt-f4 Alt+F4
# Ctrl+C typed in the console the program was started from.
mkfifo "$work/console-keys"
script -qec "$(printf '%q ' "$wine_run" "$console_parent" "Z:${program//\//\\}")" /dev/null \
  <"$work/console-keys" >"$work/console.err" 2>&1 &
app=$!
exec 7>"$work/console-keys"  # the console's keyboard, held open
find_window '^Chaos Pairs$' "the window started from the console"
shows console-title "${title_checks[@]}"
printf '\003' >&7
ended console "Ctrl+C in its console" 130
exec 7>&-
# The window closed by a window manager (its close button or menu sends
# the same request): the title, and a run.
openbox >"$work/openbox.log" 2>&1 &
wm=$!
until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; do
  waited "the window manager to start" || { cat "$work/openbox.log"; exit 1; }
done
wait_over
start closed-title
shows closed-title "${title_checks[@]}"
wmctrl -i -c "$window"
ended closed-title "the window manager's close"
start closed-run
xdotool windowactivate --sync "$window" 2>/dev/null
shows closed-run-title "${title_checks[@]}"
for key in a 2 0; do
  xdotool key --window "$window" $key 2>/dev/null
  sleep 0.3
done
values
shows closed-run like:"$work/sim-run.png"
wmctrl -i -c "$window"
ended closed-run "the window manager's close during a run"
echo "window: the title, full screen and back, the menus and a run at three sizes as the simulator's, Print Screen's" \
  "picture in the Pictures folder; F1, Ctrl+Break, Alt+F4 and the window manager's close ended it with status 0," \
  "Ctrl+C in its console with 130"
