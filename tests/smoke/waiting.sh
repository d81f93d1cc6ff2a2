# shellcheck shell=bash
# Sourced by the window's tests: waiting on what a test watches.

# How long one step may wait for what it watches (seconds); far longer
# where the program runs slowly (ThreadSanitizer).
wait_limit=${ATTRACTOR_SMOKE_WAIT:-$([ -n "${ATTRACTOR_SMOKE_SLOWED:-}" ] && echo 90 || echo 30)}

# until CONDITION; do waited WHAT || exit 1; done; wait_over
# waited WHAT: between two looks at the condition, a short pause; once the
# step has waited its bound (wait_limit seconds, or `limit` where the caller
# sets it), false after saying what it waited for.
waited() {
  : "${wait_began:=$SECONDS}"
  if [ $((SECONDS - wait_began)) -ge "${limit:-$wait_limit}" ]; then
    echo "smoke: waited ${limit:-$wait_limit} s for $1"
    wait_began=
    return 1
  fi
  sleep 0.05
}
wait_over() { wait_began=; }
# ends_within SECONDS PID: true once the process PID has ended, looked at
# ten times a second (tail's own pace is once a second); false after
# SECONDS.
ends_within() { timeout "$1" tail -s 0.1 --pid="$2" -f /dev/null; }
