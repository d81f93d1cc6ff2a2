#!/usr/bin/env bash
# The window's sound through a sound server: a sound-on run of SECONDS under
# a virtual X display, played into a PulseAudio null sink of a private
# server and recorded from its monitor, optionally with every core busy with
# other work; then the breaks in the recording (audio_probe --gaps), the
# stream's latency as the server reports it during the run, and whether the
# server saw the stream run dry.
#   scripts/measure-sound-server.sh BUILD_DIR [SECONDS] [busy|idle]
# Needs Xvfb, xdotool, pulseaudio and pulseaudio-utils (the test tools).
set -euo pipefail
build=$(realpath "$1") seconds=${2:-60} load=${3:-busy}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] && cp "$work/sound.f32" "$KEEP" 2>/dev/null; rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tests/smoke/sound_server.sh
. "$(dirname "$0")/../tests/smoke/sound_server.sh"
start_sound_server "$work"
pids+=("$sound_server")

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

parecord --device=nowhere.monitor --format=float32le --rate=48000 --channels=1 --raw "$work/sound.f32" &
pids+=($!)
SDL_AUDIODRIVER=pulseaudio "$build/programs/attractor" >"$work/stdout" 2>"$work/stderr" &
app=$!
pids+=("$app")
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Chaos Pairs$' | head -n1)
sleep 1
xdotool key --window "$window" a
sleep 0.3
xdotool key --window "$window" 2
sleep 0.3
xdotool key --window "$window" 1
sleep 0.3
for value in "1 0" "2 8" "2 period 7" "1 0" "2 8" "2 period 7"; do
  # shellcheck disable=SC2086
  xdotool key --window "$window" --delay 30 $value Return
done
if [ "$load" = busy ]; then
  for _ in $(seq "$(nproc)"); do
    sh -c 'while :; do :; done' &
    pids+=($!)
  done
fi
sleep 5
pactl list sink-inputs | grep -i -E "latency" | sed 's/^\s*/server: /' || true
ps -L -o cls=,rtprio=,ni=,comm= -p "$app" -p "${pids[0]}" | sort | uniq -c | sed 's/^/threads (class, priority, nice): /' || true
sleep $((seconds - 5))
xdotool key --window "$window" F1 2>/dev/null || true
timeout 20 tail --pid="$app" -f /dev/null || true
sleep 0.5
echo "server: $(grep -c -i "underrun" "$work/pulse.log" || true) underruns logged"; grep -i "underrun" "$work/pulse.log" | tail -n 3 | sed "s/^/server: /" || true
echo "load: $load on $(nproc) cores, $seconds s of a sound-on run"
"$build/tests/audio_probe" --gaps "$work/sound.f32" 48000 1 | tail -n 12
