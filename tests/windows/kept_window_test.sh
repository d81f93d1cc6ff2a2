#!/usr/bin/env bash
# A session kept in the Windows window under Wine and replayed by the Linux
# simulator, so that the title's random notes are the replay's too:
# attractor-layers.exe at the text screen's width shows the title, whose
# picture and Print Screen's file must be the replay's shot of the moment
# the title is left; then, at the plane's own 640 x 480, the menus and six
# numbers into a run, whose picture just before F1 must lie between the
# replay's shots 0.3 s before F1 and at it. F1 ends it with status 0.
#   kept_window_test.sh ATTRACTOR_LAYERS.exe LINUX_SIM SCREENSHOT_PROBE KEPT_SESSION_PROBE WORK_DIR
# The waits while the session is kept are the user's pauses, which the
# session records; the others wait for what they watch.
set -euo pipefail
program=$(realpath "$1")
sim=$(realpath "$2")
probe=$(realpath "$3")
kept_probe=$(realpath "$4")
work=$5
rm -rf "$work" && mkdir -p "$work"
work=$(realpath "$work")
# shellcheck source=tests/windows/wine_window.sh
. "$(dirname "$(realpath "$0")")/wine_window.sh"
wine_window_setup

"$wine_run" "$program" --record="$work/kept.session" >"$work/kept.out" 2>"$work/kept.err" &
app=$!
find_window '^Chaos Pairs [(]layers[)]$' "the window named Chaos Pairs (layers)"
# The text screen's own width, where its thin strokes keep their brightness.
xdotool windowsize "$window" 720 540
# The title whole (its last note drawn, the rising run begun), then its
# picture and Print Screen's; "a" leaves it.
shows title size:720x540 lit:7:21-56 lit:18:30-49 lit:2:1-80 lit:23:80-80 lit:19:8-73
sleep 0.5
timeout 20 import -window "$window" "$work/title.png" || { echo "kept window: no picture of the title"; exit 1; }
xdotool key --window "$window" Print 2>/dev/null
until [[ $(xdotool getwindowname "$window") =~ "picture saved as "(.*\.png)$ ]]; do
  waited "the title to say where the picture went (it says: $(xdotool getwindowname "$window"))" || exit 1
done
wait_over
printed=$(WINEDEBUG=-all winepath -u "${BASH_REMATCH[1]}" 2>/dev/null)
sleep 0.3
xdotool key --window "$window" a 2>/dev/null
sleep 0.5
xdotool windowsize "$window" 640 480
for key in 2 0; do
  xdotool key --window "$window" $key 2>/dev/null
  sleep 0.5
done
for value in "1 0" "2 8" "2 period 5" "1 0" "2 8" "2 period 7"; do
  # shellcheck disable=SC2086
  xdotool key --window "$window" --delay 40 $value Return 2>/dev/null
done
sleep 3
timeout 20 import -window "$window" "$work/run.png" || { echo "kept window: no picture of the run"; exit 1; }
xdotool key --window "$window" F1 2>/dev/null
ended kept F1

# The replay's shots: at the "a" that left the title (and 0.3 s before),
# 0.3 s before F1 and at it.
mkdir -p "$work/title-shots" "$work/run-shots"
"$here/../smoke/session_shots.py" "$work/kept.session" "$work/title.session" "$work/title-shots" 1e61 >/dev/null
"$here/../smoke/session_shots.py" "$work/title.session" "$work/shots.session" "$work/run-shots" 3b >/dev/null
"$sim" "$work/shots.session" >"$work/sim.out" 2>"$work/sim.err" || {
  echo "kept window: the simulator refused the kept session"
  cat "$work/sim.err"
  exit 1
}
"$probe" "$work/title.png" same:"$work/title-shots/later.png" || {
  echo "kept window: the window's title is not the replay's ($work/title.png)"
  exit 1
}
"$probe" "$printed" exact:"$work/title-shots/later.png" || {
  echo "kept window: Print Screen's title is not the replay's ($printed)"
  exit 1
}
"$kept_probe" between "$work/run.png" "$work/run-shots/earlier.png" "$work/run-shots/later.png" || {
  echo "kept window: the run's picture at 640 x 480 is not between the replay's shots ($work)"
  exit 1
}
echo "kept window: the title (its picture and Print Screen's) and a run at 640 x 480 as the Linux replay of the session kept"
