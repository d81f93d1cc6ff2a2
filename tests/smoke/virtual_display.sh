# shellcheck shell=bash
# Sourced by the window's tests: start_virtual_display WORKDIR [XVFB_OPTION...]
# starts a virtual X display of 1280x1024 (its log in WORKDIR/xvfb.log),
# sets $xvfb to its process and exports DISPLAY once the server answers; it
# fails the test when none starts. Xvfb takes the first free display number
# itself, or, where ATTRACTOR_TEST_DISPLAYS gives a range (FIRST-LAST), the
# first free one of those.
# shellcheck source=tests/smoke/waiting.sh
. "$(dirname "${BASH_SOURCE[0]}")/waiting.sh"

# try_display WORKDIR NUMBER|"" XVFB_OPTION...: one X server on that display
# (or one Xvfb picks); true once it answers, false when it ended (the
# number was taken, by another server starting at the same moment too).
try_display() {
  local dir=$1 number=$2 chosen
  shift 2
  : >"$dir/display"
  exec 3>"$dir/display"
  # -noreset: the server stays as it is when its last client leaves (a
  # test's program ends, then its next starts) instead of regenerating.
  # shellcheck disable=SC2086
  Xvfb ${number:+":$number"} -displayfd 3 -noreset "$@" -screen 0 1280x1024x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  xvfb=$!
  exec 3>&-
  until [ -s "$dir/display" ] || ! kill -0 "$xvfb" 2>/dev/null; do
    waited "Xvfb to take a display" || exit 1
  done
  wait_over
  chosen=$(head -n1 "$dir/display")
  [ -n "$chosen" ] || return 1
  until xprop -display ":$chosen" -root >/dev/null 2>&1 || ! kill -0 "$xvfb" 2>/dev/null; do
    waited "the X server on display :$chosen to answer" || exit 1
  done
  wait_over
  kill -0 "$xvfb" 2>/dev/null || return 1
  DISPLAY=":$chosen"
  export DISPLAY
}

start_virtual_display() {
  local dir=$1 number
  shift
  if [ -z "${ATTRACTOR_TEST_DISPLAYS:-}" ]; then
    for _ in 1 2 3; do
      try_display "$dir" "" "$@" && return
    done
    echo "no virtual X display: $(cat "$dir/xvfb.log")"
    exit 1
  fi
  if ! [[ $ATTRACTOR_TEST_DISPLAYS =~ ^([0-9]+)-([0-9]+)$ ]] || [ "${BASH_REMATCH[1]}" -gt "${BASH_REMATCH[2]}" ]; then
    echo "ATTRACTOR_TEST_DISPLAYS is FIRST-LAST (display numbers), not '$ATTRACTOR_TEST_DISPLAYS'"
    exit 1
  fi
  for number in $(seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"); do
    try_display "$dir" "$number" "$@" && return
  done
  echo "no free display in ATTRACTOR_TEST_DISPLAYS ($ATTRACTOR_TEST_DISPLAYS): $(cat "$dir/xvfb.log")"
  exit 1
}
