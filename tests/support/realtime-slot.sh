#!/usr/bin/env bash
# Runs COMMAND holding one of this machine's slots for the tests that keep
# real time (the window's smoke tests, the page's browser tests): their
# sound and pictures fall behind when too many run at once, and several
# builds' tests may run side by side. A slot is a lock on a file, held by
# COMMAND until it ends; without a free one this waits. Started at the
# lowest priority (the test command runs the other tests so), COMMAND runs
# at the normal one where the system allows it.
#   realtime-slot.sh COMMAND [ARG...]
# ATTRACTOR_REALTIME_SLOTS sets the number of slots (a third of the cores,
# and one more, unless given).
set -euo pipefail
slots=${ATTRACTOR_REALTIME_SLOTS:-$(($(nproc) / 3 + 1))}
dir=${TMPDIR:-/tmp}/attractor-realtime-slots-$(id -u)
mkdir -p "$dir"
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
