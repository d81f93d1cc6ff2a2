# shellcheck shell=bash
# Sourced by the smoke tests: waiting on what a test watches, and an X
# server of the test's own.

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

# start_xvfb WORKDIR: an X server of the test's own, its display in DISPLAY
# and its process in $xvfb. Xvfb takes the first free display number
# itself, or, where ATTRACTOR_TEST_DISPLAYS gives a range (FIRST-LAST),
# the first free one of those.
start_xvfb() {
  local work=$1 first last number
  if [ -n "${ATTRACTOR_TEST_DISPLAYS:-}" ]; then
    if ! [[ $ATTRACTOR_TEST_DISPLAYS =~ ^([0-9]+)-([0-9]+)$ ]]; then
      echo "smoke: ATTRACTOR_TEST_DISPLAYS is FIRST-LAST (display numbers), not '$ATTRACTOR_TEST_DISPLAYS'"
      exit 1
    fi
    first=${BASH_REMATCH[1]} last=${BASH_REMATCH[2]}
    for number in $(seq "$first" "$last"); do
      Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
      xvfb=$!
      # Ready once it answers; gone at once where the number is taken.
      until xprop -display ":$number" -root >/dev/null 2>&1 || ! kill -0 "$xvfb" 2>/dev/null; do
        waited "the X server on display :$number" || exit 1
      done
      wait_over
      if kill -0 "$xvfb" 2>/dev/null; then
        DISPLAY=":$number"
        export DISPLAY
        return
      fi
    done
    echo "smoke: no free display in ATTRACTOR_TEST_DISPLAYS ($ATTRACTOR_TEST_DISPLAYS)"
    cat "$work/xvfb.log"
    exit 1
  fi
  # Another X server starting at the same moment may take the display
  # number this one chose; then it ends at once, and another try finds a
  # free one.
  for _ in 1 2 3; do
    : >"$work/display"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    until [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null; do
      waited "Xvfb to choose a display" || exit 1
    done
    wait_over
    number=$(head -n1 "$work/display")
    if [ -n "$number" ]; then
      until xprop -display ":$number" -root >/dev/null 2>&1 || ! kill -0 "$xvfb" 2>/dev/null; do
        waited "the X server on display :$number" || exit 1
      done
      wait_over
    fi
    if kill -0 "$xvfb" 2>/dev/null && [ -n "$number" ]; then
      DISPLAY=":$number"
      export DISPLAY
      return
    fi
  done
  echo "smoke: no virtual X display"
  cat "$work/xvfb.log"
  exit 1
}
