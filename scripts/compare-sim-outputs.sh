#!/usr/bin/env bash
# Whether two builds of the simulator give byte for byte the same outputs:
# a table of scripted sessions (runs in the three views, sound off and on,
# with "s" and "f" pressed, enough "s" for the pause to wait ticks, Pause,
# the exit key, orbiters that leave the range and overflow), each at speeds
# 1, 0.5, 2.5 and max, with and without --layers, every output asked for
# (trace, tones, WAV, GIF, shots, dumps, standard output and error,
# status). At max the waits inside a run are 1/5000 as long and the limit
# falls 2 ms after the last wait, so the traces stay small. For a change
# meant to alter nothing the simulator shows, sounds or writes: the build
# before it against the build after.
#   scripts/compare-sim-outputs.sh BEFORE_SIM AFTER_SIM
set -euo pipefail
[ $# -eq 2 ] || {
  echo "usage: $0 BEFORE_SIM AFTER_SIM" >&2
  exit 2
}
before=$(realpath "$1")
after=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The menus to a run: the view's key, the sound's, then the six numbers.
menus() {
  printf 'wait 0.3\nkey Space\nwait 0.3\nkey %s\nwait 0.3\nkey %s\n' "$1" "$2"
  shift 2
  for value in "$@"; do
    printf 'wait 0.2\ntype %s\\n\n' "$value"
  done
}
# "wait Rn" is a wait inside a run: n seconds times the scale.
scaled() {
  awk -v scale="$1" '/^wait R/ { printf "wait %.6f\n", substr($2, 2) * scale; next } { print }'
}
sessions() {  # DIR SCALE
  local dir=$1 scale=$2
  {
    menus 1 0 10 28 2.7 10 28 2.5
    printf 'wait R1\nkey s\nwait R0.3\nkey s\nkey s\nwait R0.5\npixels OUT/pixels.txt\nkey f\nwait R1.2\n'
    printf 'shot OUT/shot.png\nkey Esc\nwait R2.5\ntext OUT/text.txt\nattrs OUT/attrs.txt\nkey 2\nwait R0.3\nkey 0\n'
    printf 'wait R1\nkey F1\nwait R2\n'
  } | scaled "$scale" >"$dir/off-xy.script"
  {
    menus 3 0 10 28 2.7 14 30 2.5
    printf 'wait R0.7\nkey Pause\nwait R0.5\nkey Space\nwait R0.6\nshot OUT/shot.png\nkey f\nkey f\nkey f\n'
    printf 'wait R2.3\nkey Esc\nwait R2.3\nkey F1\nwait R2\n'
  } | scaled "$scale" >"$dir/off-yz-paused.script"
  {
    menus 1 0 10 28 2.7 10 28 2.5
    printf 'wait R0.5\nkey s s s s s s s s\nwait R1.5\nshot OUT/shot.png\nkey s s s s s s s s\nwait R1\n'
    printf 'key f f f f f f f f f f f f f f f\nwait R0.5\nkey f f f f f f f f f f\nwait R1\nkey F1\nwait R3\n'
  } | scaled "$scale" >"$dir/off-xy-ticked-pause.script"
  {
    menus 1 1 10 28 2.7 10 28 2.5
    printf 'wait R0.5\nkey f f f\nwait R1\nshot OUT/shot.png\nkey s s s s s s\nwait R1\nkey F1\nwait R3\n'
  } | scaled "$scale" >"$dir/on-xy.script"
  {
    menus 2 1 10 28 2.7 1000 100000 -5
    printf 'wait R1.5\nkey s\nwait R0.5\nshot OUT/shot.png\nkey Esc\nwait R1\nkey F1\nwait R3\n'
  } | scaled "$scale" >"$dir/on-xz-diverging.script"
  {
    menus 1 0 1e300 1e300 1e300 10 28 2.7
    printf 'wait R1.5\nshot OUT/shot.png\nkey Esc\nwait R2.5\nkey 1\nwait R0.3\nkey 1\nwait R1\nkey F1\nwait R3\n'
  } | scaled "$scale" >"$dir/off-xy-overflowing.script"
}

# Every session of the table with SIM into DIR, each in the same folder
# while it runs, so that the messages naming a file read alike.
outputs() {  # SIM DIR
  local sim=$1 dir=$2 speed scale margin script name layers out limit
  mkdir -p "$dir"
  for speed in 1 0.5 2.5 max; do
    # The limit a little after the last wait: at max a second more of a
    # run would be 66 million steps of trace, so there only 2 ms.
    scale=1 margin=1
    [ "$speed" = max ] && scale=0.0002 margin=0.002
    rm -rf "$work/scripts" && mkdir "$work/scripts"
    sessions "$work/scripts" "$scale"
    for script in "$work/scripts"/*.script; do
      name=$(basename "$script" .script)
      for layers in "" --layers; do
        out=$work/session
        rm -rf "$out" && mkdir "$out"
        sed "s|OUT/|$out/|g" "$script" >"$work/session.script"
        limit=$(awk -v margin="$margin" '/^wait/ { t += $2 } END { print t + margin }' "$work/session.script")
        status=0
        "$sim" $layers --speed "$speed" --limit "$limit" --tones "$out/tones.log" --wav "$out/sound.wav" \
          --trace "$out/trace.tsv" --gif "$out/recording.gif" "$work/session.script" \
          >"$out/stdout" 2>"$out/stderr" || status=$?
        echo "$status" >"$out/status"
        mv "$out" "$dir/$speed-$name${layers:+-layers}"
      done
    done
  done
}

outputs "$before" "$work/before"
outputs "$after" "$work/after"
sessions=$(find "$work/before" -mindepth 1 -maxdepth 1 -type d | wc -l)
if diff -r "$work/before" "$work/after" >"$work/differences"; then
  echo "the same outputs from both builds in all $sessions sessions"
else
  echo "the builds differ:"
  grep -E '^(Only in|diff|Binary files)' "$work/differences" | sed "s|$work/||g"
  exit 1
fi
