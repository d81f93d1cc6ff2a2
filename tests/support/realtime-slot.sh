#!/usr/bin/env bash
# Runs COMMAND holding one of this machine's slots for the tests that keep
# real time (the window's smoke tests, the page's browser tests): their
# sound and pictures fall behind when too many run at once, and several
# builds' tests may run side by side. A slot is a lock on a file, held by
# COMMAND until it ends; without a free one this waits. Started at the
# lowest priority (the test command runs the other tests so), COMMAND runs
# at the normal one where the system allows it.
#   realtime-slot.sh [--sound] COMMAND [ARG...]
# --sound: COMMAND records sound as it plays in real time (from a browser,
# or from Wine), which breaks up where its threads wait for a processor:
# it holds two slots, so that on a machine of two cores no other test in
# real time runs beside it. It takes the first two, in order, waiting for
# each, so that two such tests never hold one each and wait for the other.
# ATTRACTOR_REALTIME_SLOTS sets the number of slots: two for every three
# cores unless given, and at least two. Each of these tests mostly waits on
# what it watches: over its run it keeps less than one core busy (a
# window's smoke test about a third of one, half under ThreadSanitizer; a
# browser's test a fifth to a half), with its X server and its browser; the
# cores left over keep their peaks and the sound's threads from waiting.
set -euo pipefail
cores=$(nproc)
slots=${ATTRACTOR_REALTIME_SLOTS:-$((cores * 2 / 3 > 2 ? cores * 2 / 3 : 2))}
dir=${TMPDIR:-/tmp}/attractor-realtime-slots-$(id -u)
mkdir -p "$dir"
if [ "${1:-}" = --sound ]; then
  shift
  for slot in 1 2; do
    exec {lock}>>"$dir/$slot"
    flock "$lock"
  done
  renice -n 0 -p $$ >/dev/null 2>&1 || true
  exec "$@"
fi
while :; do
  for slot in $(seq "$slots"); do
    exec {lock}>>"$dir/$slot"
    if flock --nonblock "$lock"; then
      renice -n 0 -p $$ >/dev/null 2>&1 || true
      exec "$@"
    fi
    exec {lock}>&-
  done
  sleep 0.2
done
