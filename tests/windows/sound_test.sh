#!/usr/bin/env bash
# The Windows window program's sound under Wine, as heard: Wine's sound
# driver plays into a null sink of a sound server of the test's own, whose
# monitor is recorded while the title's rising run plays and F1's falling
# run ends the program; every tone is heard at the pitch, length and onset
# of the Linux simulator's tone log of the same kept session. Then with no
# sound server to reach: the program says it runs silently, and takes the
# falling run's time all the same.
#   sound_test.sh PROGRAM.exe LINUX_SIM WORK_DIR
set -euo pipefail
program=$(realpath "$1")
sim=$(realpath "$2")
work=$3
here=$(dirname "$(realpath "$0")")
wine_run=$here/../support/wine-run.sh
heard_tones=$here/../web/heard_tones.js
rm -rf "$work" && mkdir -p "$work"
work=$(realpath "$work")
export WINEPREFIX=$work/wine-prefix
# shellcheck source=tests/smoke/virtual_display.sh
. "$here/../smoke/virtual_display.sh"
# find_window (its setup is this test's own).
# shellcheck source=tests/windows/wine_window.sh
. "$here/wine_window.sh"
# shellcheck source=tests/smoke/sound_server.sh
. "$here/../smoke/sound_server.sh"

# The prefix's Wine processes end before the display they draw on.
trap 'kill ${recorder:-} ${app:-} 2>/dev/null || true; wineserver -k 2>/dev/null || true
  kill ${xvfb:-} ${sound_server:-} 2>/dev/null || true' EXIT
start_virtual_display "$work"
start_sound_server "$work"
# Wine's sound through the sound server alone, whatever else this machine has.
"$wine_run" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null

tones_heard() { node "$heard_tones" count "$work/sound.f32"; }
# The sink's monitor, in small fragments (a recorder stopped loses what the
# server still holds for it), once the samples flow.
parec --device=nowhere.monitor --latency-msec=20 --format=float32le --rate=48000 --channels=1 --raw \
  "$work/sound.f32" &
recorder=$!
until [ -s "$work/sound.f32" ]; do waited "the recorder's first samples" || exit 1; done
wait_over

# run_to_f1 NAME CONDITION WHAT [ENVIRONMENT...]: the program keeps its
# session in NAME.session; F1 on the title screen, once CONDITION (a
# command, waited for as WHAT) holds, ends it with status 0.
run_to_f1() {
  local name=$1 condition=$2 what=$3 status=0
  shift 3
  env "$@" ATTRACTOR_RECORD="$work/$name.session" "$wine_run" "$program" >"$work/$name.stdout" 2>"$work/$name.stderr" &
  app=$!
  local window
  find_window '^Chaos Pairs$' "the window named Chaos Pairs ($work/$name.stderr)"
  shown_at=$SECONDS
  until $condition; do waited "$what" || exit 1; done
  wait_over
  xdotool key --window "$window" F1 2>/dev/null
  timeout 30 tail --pid=$app -f /dev/null || { echo "sound: the program did not end after F1"; exit 1; }
  wait $app || status=$?
  app=
  [ "$status" -eq 0 ] || { echo "sound: exit status $status"; cat "$work/$name.stderr"; exit 1; }
}
# The simulator's tone log of a kept session.
simulate() {  # NAME
  "$sim" --tones "$work/$1-tones.txt" "$work/$1.session" >"$work/$1-sim.log" 2>&1 ||
    { echo "sound: the simulator's replay of $1.session failed"; cat "$work/$1-sim.log"; exit 1; }
}

# The rising run (11 tones) heard, then F1 apart from it (the two runs
# are compared each from its own first tone); the falling run heard too.
rising_heard() { [ "$(tones_heard)" -ge 11 ] && [ $((SECONDS - shown_at)) -ge 3 ]; }
run_to_f1 sounding rising_heard "the title's rising run in the recording, and 3 s of the title"
until [ "$(tones_heard)" -ge 22 ]; do waited "F1's falling run in the recording" || break; done
wait_over
kill -INT $recorder
wait $recorder || true
recorder=
if grep -q "running silently" "$work/sounding.stderr"; then
  echo "sound: the program found no wave device: $(cat "$work/sounding.stderr")"
  exit 1
fi
simulate sounding
node "$heard_tones" compare "$work/sound.f32" "$work/sounding-tones.txt" >"$work/compare.txt" 2>&1 ||
  { echo "sound: the tones heard are not the simulator's"; cat "$work/compare.txt"; exit 1; }

# No sound server to reach: no wave device. F1 once the title has shown a
# second or two: the program, silent, still ends only once its last tone
# would have ended, as the simulator's replay of its session hears it.
shown_a_second() { [ $((SECONDS - shown_at)) -ge 2 ]; }
run_to_f1 silent shown_a_second "a second of the title" PULSE_SERVER="unix:$work/no-server"
grep -q "no sound device (.*); running silently" "$work/silent.stderr" ||
  { echo "sound: with no sound server, nothing said of running silently"; cat "$work/silent.stderr"; exit 1; }
simulate silent
# The session's seconds (its waits), and the end of the last tone in the
# log (start and length in tone units of 65536/1193182/32 s).
ran=$(awk '/^wait/ { s += $2 } END { printf "%.3f", s }' "$work/silent.session")
last_tone=$(awk 'BEGIN { unit = 65536 / 1193182 / 32 } { end = ($1 + $3) * unit } END { printf "%.3f", end }' \
  "$work/silent-tones.txt")
awk -v ran="$ran" -v tone="$last_tone" 'BEGIN { exit !(tone > 1 && ran >= tone - 0.001) }' ||
  { echo "sound: silent, the program ended at ${ran} s, before its last tone's end at ${last_tone} s"; exit 1; }

echo "sound: the rising and falling runs heard as the simulator's tones ($(tr '\n' ';' <"$work/compare.txt"))," \
  "and with no device silent to the last tone's end at ${last_tone} s (the end at ${ran} s)"
