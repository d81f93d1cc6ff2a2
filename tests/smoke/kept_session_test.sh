#!/usr/bin/env bash
# A session kept in the real window under a virtual X display and replayed
# by the simulator: attractor-layers driven through the menus into a run,
# "s", "s" and "f" pressed, a picture of the window taken just before F1
# ends it. The simulator's shots 0.3 s before F1 and at F1 must hold the
# window's picture between them, and its sound the same tones. The kept
# file then plays back in the window to its end (Pause holds it meanwhile),
# Escape ends a playback, a file cut short plays up to where it was cut,
# and one that cannot be written is refused in one line.
#   kept_session_test.sh ATTRACTOR_LAYERS ATTRACTOR_SIM PROBE WORKDIR
# The waits while the session is kept are the user's pauses, which the
# session records; the others wait for what they watch.
set -euo pipefail
program=$1 sim=$2 probe=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
# shellcheck source=tests/smoke/virtual_display.sh
. "$(dirname "$0")/virtual_display.sh"

trap 'kill ${xvfb:-} 2>/dev/null || true; [ -n "${app:-}" ] && kill $app 2>/dev/null || true' EXIT
start_virtual_display "$work"

start() {  # NAME ENVIRONMENT...: starts the program, sets $app and $window
  local name=$1; shift
  env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$name.f32" "$@" "$program" >"$work/$name.out" 2>"$work/$name.err" &
  app=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Chaos Pairs [(]layers[)]$' | head -n1)
  # At the plane's own size every pixel of the window is one of the plane's.
  xdotool windowsize "$window" 640 480
}
finish() {  # NAME: waits for the program's end; its status must be 0
  local status=0
  ends_within 30 $app || { echo "kept: $1 did not end"; exit 1; }
  wait $app || status=$?
  app=
  [ "$status" -eq 0 ] || { echo "kept: $1 ended with status $status"; cat "$work/$1.err"; exit 1; }
}

start kept ATTRACTOR_RECORD="$work/kept.session"
sleep 1.5
xdotool key --window "$window" a
sleep 0.5
xdotool key --window "$window" 2
sleep 0.5
xdotool key --window "$window" 0
sleep 0.5
for value in "1 0" "2 8" "2 period 5" "1 0" "2 8" "2 period 7"; do
  # shellcheck disable=SC2086
  xdotool key --window "$window" --delay 40 $value Return
done
sleep 2.5
xdotool key --window "$window" s
sleep 0.4
xdotool key --window "$window" s
sleep 1.2
xdotool key --window "$window" f
sleep 2
import -window "$window" "$work/window.png"
xdotool key --window "$window" F1 2>/dev/null || true
finish kept

# The shots go in at their moments (0.3 s before F1 and at it); the
# session's waits may be split, its lines stay as they are.
"$(dirname "$0")/session_shots.py" "$work/kept.session" "$work/shots.session" "$work" 3b >/dev/null
"$sim" --wav "$work/replay.wav" "$work/shots.session" >"$work/sim.out" 2>"$work/sim.err" || {
  echo "kept: the simulator refused the kept session"; cat "$work/sim.err"; exit 1; }
"$probe" between "$work/window.png" "$work/earlier.png" "$work/later.png" || {
  echo "kept: the window's picture before F1 is not between the replay's shots ($work)"; exit 1; }
"$probe" tones "$work/kept.f32" 48000 "$work/replay.wav" || {
  echo "kept: the window's tones are not the replay's"; exit 1; }

# Played back in the window, the session runs to its own end (its F1);
# Pause holds it in the run meanwhile, and Pause again lets it go on.
start played ATTRACTOR_PLAY="$work/kept.session"
sleep 10
xdotool key --window "$window" Pause
sleep 0.3
import -window "$window" "$work/held.png"
sleep 1
import -window "$window" "$work/still-held.png"
xdotool key --window "$window" Pause
differing=$(compare -metric AE "$work/held.png" "$work/still-held.png" null: 2>&1 || true)
[ "$differing" = "0" ] || { echo "kept: Pause did not hold the playback ($differing pixels changed)"; exit 1; }
finish played
"$probe" tones "$work/played.f32" 48000 "$work/replay.wav" || {
  echo "kept: the playback's tones are not the session's"; exit 1; }
# Escape ends a playback at once (the key waits in the window's queue
# until the program reads it).
start escaped ATTRACTOR_PLAY="$work/kept.session"
xdotool key --window "$window" Escape 2>/dev/null || true
finish escaped
# A file cut short plays up to its last whole line, where it ends by
# itself, and says where it was cut.
head -n 8 "$work/kept.session" >"$work/cut.session"
status=0
timeout 30 env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/cut.f32" ATTRACTOR_PLAY="$work/cut.session" "$program" \
  >"$work/cut.out" 2>"$work/cut.err" || status=$?
if [ "$status" -ne 0 ] || [ "$(wc -l <"$work/cut.err")" -ne 1 ] || ! grep -q "cut short at line 9 " "$work/cut.err"; then
  echo "kept: a cut file was not played to its cut with one line saying where (status $status)"; cat "$work/cut.err"; exit 1
fi
# A file of terminal escapes is refused with its bytes shown as \xNN, so
# none reaches the terminal.
printf 'session 1\n\033]0;title\007\033[31mred\n' >"$work/escapes.session"
status=0
ATTRACTOR_PLAY="$work/escapes.session" "$program" >"$work/escapes.out" 2>"$work/escapes.err" || status=$?
if [ "$status" -ne 1 ] || [ "$(wc -l <"$work/escapes.err")" -ne 1 ] || LC_ALL=C grep -q "$(printf '[\001-\037]')" "$work/escapes.err" ||
  ! grep -q 'x1b' "$work/escapes.err"; then
  echo "kept: a file of escapes was not refused in one escaped line (status $status)"; cat -v "$work/escapes.err"; exit 1
fi
# Each signal that ends the window keeps the session recorded, whole, and
# ends with its own status (128 + its number; SIGQUIT dumps no core).
for signal in HUP:129 INT:130 QUIT:131 TERM:143; do
  name=${signal%%:*} want=${signal#*:} status=0
  (ulimit -c unlimited; exec env SDL_AUDIODRIVER=dummy ATTRACTOR_RECORD="$work/sig$name.session" "$program" \
    >"$work/sig$name.out" 2>"$work/sig$name.err") &
  app=$!
  timeout 20 xdotool search --sync --onlyvisible --pid "$app" >/dev/null
  sleep 1
  kill -"$name" "$app"
  wait "$app" || status=$?
  app=
  if [ "$status" -ne "$want" ] || ! tail -n 1 "$work/sig$name.session" | grep -q "^end " || [ -e "$work/sig$name.session.journal" ]; then
    echo "kept: SIG$name ended the recording with status $status (not $want), or the session is not whole"; exit 1
  fi
done
# A recording whose file cannot be written at the end (its folder removed
# while it runs, its disk full from the start) ends with status 4 and the
# reason; an earlier session there is as it was.
recordFault() {  # NAME BEFORE DURING: records into $work/NAME/ after BEFORE, DURING meanwhile; ends by SIGTERM
  local name=$1 before=$2 during=$3 dir=$work/$1 status=0
  printf 'an earlier session\n' >"$dir/kept.session"
  eval "$before"
  env SDL_AUDIODRIVER=dummy ATTRACTOR_RECORD="$dir/kept.session" "$program" >"$work/$name.out" 2>"$work/$name.err" &
  app=$!
  timeout 20 xdotool search --sync --onlyvisible --pid "$app" >/dev/null
  sleep 1
  eval "$during"
  sleep 1
  kill -TERM "$app"
  wait "$app" || status=$?
  app=
  if [ "$status" -ne 4 ] || ! grep -q "cannot write the session to .*kept.session (.*)" "$work/$name.err"; then
    echo "kept: $name: the session that could not be written ended with status $status"; cat "$work/$name.err"; exit 1
  fi
}
mkdir -p "$work/removed"
recordFault removed "" 'rm -rf "$dir"'
# A disk of its own in a mount namespace (64 KB), filled before it starts.
mkdir -p "$work/full"
export -f recordFault
export program work
unshare -m --propagation private bash -euc '
  mount -t tmpfs -o size=64k none "$work/full"
  mountpoint -q "$work/full"
  recordFault full "head -c 1M /dev/zero >\"\$dir/filler\" 2>/dev/null || true" ""
  cp "$work/full/kept.session" "$work/full-kept.session"'
if [ "$(cat "$work/full-kept.session")" != "an earlier session" ] || ! grep -q "No space left on device" "$work/full.err"; then
  echo "kept: the disk was full: the earlier session was not kept as it was, or the reason not said"
  cat "$work/full.err"; exit 1
fi
# So is a session file that cannot be written.
status=0
ATTRACTOR_RECORD="$work/no-such-folder/kept.session" "$program" >"$work/unwritable.out" 2>"$work/unwritable.err" || status=$?
if [ "$status" -ne 1 ] || [ "$(wc -l <"$work/unwritable.err")" -ne 1 ] || ! grep -q "cannot write" "$work/unwritable.err"; then
  echo "kept: an unwritable session file was not refused in one line (status $status)"; cat "$work/unwritable.err"; exit 1
fi
echo "kept: a session kept in the window replays in the simulator between its shots with its tones, plays back in the window, Escape ends a playback, a cut file plays to its cut"
