# shellcheck shell=bash
# Sourced by the tests and measures that hear the sound: start_sound_server
# DIR starts a PulseAudio server of their own, with one null sink,
# "nowhere", whose monitor records what is played into it. Its home and
# runtime folder are DIR/sound, its log DIR/pulse.log (debug lines, with
# every underrun); it exports PULSE_SERVER, sets $sound_server to its
# process, and fails the caller when the server does not answer.
# shellcheck source=tests/smoke/waiting.sh
. "$(dirname "${BASH_SOURCE[0]}")/waiting.sh"

start_sound_server() {
  local dir=$1 sound_runtime=$1/sound
  mkdir -p "$dir"
  mkdir -m 700 "$sound_runtime"
  HOME=$sound_runtime XDG_RUNTIME_DIR=$sound_runtime pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no -F /dev/null --log-level=debug \
    --load="module-null-sink sink_name=nowhere rate=48000 channels=1" \
    --load="module-native-protocol-unix socket=$sound_runtime/native auth-anonymous=1" >"$dir/pulse.log" 2>&1 &
  sound_server=$!
  export PULSE_SERVER=unix:$sound_runtime/native
  until pactl info >/dev/null 2>&1; do
    kill -0 "$sound_server" 2>/dev/null || { echo "pulseaudio ended: $(tail -n 5 "$dir/pulse.log")"; exit 1; }
    waited "the sound server to answer" || exit 1
  done
  wait_over
}
