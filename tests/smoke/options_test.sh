#!/usr/bin/env bash
# The window program's command line, without a display and under a virtual
# X display that logs every client: --help and --version answer on standard
# output with status 0, and an option not taken (unknown, ambiguous, without
# its value, with a bad value, an argument) is named in one line with the
# usage after it and status 2; none of them opens a window (the X server
# sees no connection from the program). The settings' options win over
# their environment variables; --full-screen starts covering the display;
# --record keeps the session with the speed given, and --play plays it back.
#   options_test.sh ATTRACTOR WORKDIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/virtual_display.sh"
program=$1 work=$2
name=$(basename "$program")
rm -rf "$work" && mkdir -p "$work"
export SDL_AUDIODRIVER=dummy
fail() { echo "options: $*"; exit 1; }

# run WHERE ARGS...: the program's status in $status, its output in out/err
run() {
  local where=$1; shift
  status=0
  if [ "$where" = none ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 120 "$program" "$@" >"$work/out" 2>"$work/err" || status=$?
  else
    clients=$(connections)
    timeout 120 "$program" "$@" >"$work/out" 2>"$work/err" || status=$?
  fi
}
connections() {  # how many clients the X server has let in so far
  grep -c ' connected ' "$work/xvfb.log" || true
}
# No client reached the X server while the program ran (nothing else
# connects meanwhile).
no_window() {
  [ "$(connections)" -eq "$clients" ] || fail "$*: the program connected to the X server"
}

# ARGS | first line said, when refused
refused=(
  "--loud|$name: unknown option '--loud'"
  "-x|$name: unknown option '-x'"
  "--sp=2|$name: option '--sp' is ambiguous: --speed --speaker"
  "--speed|$name: option '--speed' needs a value"
  "--speed=fast|$name: --speed must be a factor of 0.01 or more, or max, not 'fast'"
  "-s 0.001|$name: --speed must be a factor of 0.01 or more, or max, not '0.001'"
  "--drawing=gl|$name: --drawing can only be surface or renderer, not 'gl'"
  "--speaker=loud|$name: --speaker can only be raw (the square wave unfiltered), not 'loud'"
  "--record=|$name: option '--record' needs a file name"
  "--play|$name: option '--play' needs a value"
  "--full-screen=yes|$name: option '--full-screen' takes no value"
  "kept.session|$name: unexpected argument 'kept.session' (the program takes options only)"
)
answers() {  # WHERE: help, version and every refusal
  local where=$1 case args said
  run "$where" --help
  [ "$status" -eq 0 ] || fail "$where: --help gave status $status"
  [ ! -s "$work/err" ] || fail "$where: --help said on standard error: $(cat "$work/err")"
  [ "$(head -n1 "$work/out")" = "usage: $name [OPTION]..." ] || fail "$where: --help began '$(head -n1 "$work/out")'"
  for option in --speed=FACTOR --drawing=surface --speaker=raw --record=FILE --play=FILE --full-screen --version \
                ATTRACTOR_SPEED ATTRACTOR_DRAWING ATTRACTOR_SPEAKER ATTRACTOR_RECORD ATTRACTOR_PLAY; do
    grep -qF -- "$option" "$work/out" || fail "$where: --help does not name $option"
  done
  [ "$where" = none ] || no_window "--help"
  run "$where" --version
  [ "$status" -eq 0 ] || fail "$where: --version gave status $status"
  grep -qxE "$name [0-9]+\.[0-9]+\.[0-9]+" "$work/out" && [ "$(wc -l <"$work/out")" -eq 1 ] ||
    fail "$where: --version said '$(cat "$work/out")'"
  [ "$where" = none ] || no_window "--version"
  for case in "${refused[@]}"; do
    args=${case%%|*} said=${case#*|}
    # shellcheck disable=SC2086
    run "$where" $args
    [ "$status" -eq 2 ] || fail "$where: $args gave status $status, not 2"
    [ "$(head -n1 "$work/err")" = "$said" ] || fail "$where: $args said '$(head -n1 "$work/err")', not '$said'"
    [ "$(sed -n 2p "$work/err")" = "usage: $name [OPTION]..." ] || fail "$where: $args: no usage after the line"
    [ ! -s "$work/out" ] || fail "$where: $args wrote on standard output"
    [ "$where" = none ] || no_window "$args"
  done
}

answers none
# Without a display, options taken go on to the window, which cannot open;
# the variables they win over are not named.
if ! compgen -G '/dev/dri/card*' >/dev/null; then
  ATTRACTOR_SPEED=fast ATTRACTOR_DRAWING=gl ATTRACTOR_SPEAKER=loud run none --speed=2 --drawing=surface --speaker=raw -f
  [ "$status" -eq 1 ] || fail "no display: status $status, not 1"
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "no display to open a window on" "$work/err" ||
    fail "no display: it said: $(cat "$work/err")"
  ATTRACTOR_SPEED=fast run none
  grep -qF "ATTRACTOR_SPEED must be a factor of 0.01 or more, or max, not 'fast'; running at the normal pace" "$work/err" ||
    fail "no display: a variable not taken was not named: $(cat "$work/err")"
fi
run none --play="$work/no-such.session"
[ "$status" -eq 1 ] && grep -qF "cannot read the kept session $work/no-such.session" "$work/err" ||
  fail "--play of a missing file: status $status: $(cat "$work/err")"
run none --record="$work/no-such-folder/kept.session"
[ "$status" -eq 1 ] && grep -qF "cannot write the session to $work/no-such-folder/kept.session" "$work/err" ||
  fail "--record into a missing folder: status $status: $(cat "$work/err")"

# --- Under a virtual X display that logs its clients.
trap 'kill ${xvfb:-} 2>/dev/null || true; [ -n "${app:-}" ] && kill $app 2>/dev/null || true' EXIT
start_virtual_display "$work" -audit 4
answers display

# start ARGS...: the program in the background, $app, and its $window
start() {
  "$program" "$@" >"$work/out" 2>"$work/err" &
  app=$!
  window=$(timeout 120 xdotool search --sync --onlyvisible --pid "$app" --name '^Chaos Pairs' | head -n1)
  [ -n "$window" ] || fail "$*: no window"
  # What no_window looks for is there when a window opens.
  grep -q "pid=$app )" "$work/xvfb.log" || fail "$*: the X server's log does not show the program's connection"
}
finish() {  # WHAT: the program ends with status 0
  local status=0
  ends_within 120 $app || fail "$1 did not end"
  wait $app || status=$?
  app=
  [ "$status" -eq 0 ] || fail "$1 ended with status $status: $(cat "$work/err")"
}
size() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
  echo "${WIDTH}x$HEIGHT"
}
# Full screen from the start, the options over variables they do not take.
ATTRACTOR_SPEED=fast ATTRACTOR_DRAWING=gl ATTRACTOR_SPEAKER=loud start --full-screen --speed=max --drawing=renderer --speaker=raw
until=$((SECONDS + 120))
while [ "$(size)" != 1280x1024 ] && [ "$SECONDS" -lt "$until" ]; do sleep 0.1; done
[ "$(size)" = 1280x1024 ] || fail "--full-screen: the window is $(size), not the display's 1280x1024"
xdotool key --window "$window" F1 2>/dev/null || true
finish "--full-screen"
[ ! -s "$work/err" ] || fail "the options did not win over the variables: $(cat "$work/err")"

# A session kept at the speed given, and played back to its own end.
ATTRACTOR_RECORD="$work/not-this.session" ATTRACTOR_SPEED=0.5 start --record="$work/kept.session" --speed 2
[ "$(size)" != 1280x1024 ] || fail "the window started in full screen unasked"
xdotool key --window "$window" F1 2>/dev/null || true
finish "--record"
grep -qx "speed 2" "$work/kept.session" || fail "--record: the kept session is not at speed 2: $(head -n4 "$work/kept.session")"
grep -qx "program $name" "$work/kept.session" || fail "--record: the kept session is not of $name"
[ ! -e "$work/not-this.session" ] || fail "--record did not win over ATTRACTOR_RECORD"
start --play "$work/kept.session"
finish "--play"
echo "options: help, version and refusals without a window, with and without a display; the options over the variables, full screen at the start, a session kept and played back"
