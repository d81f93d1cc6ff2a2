# shellcheck shell=bash
# Sourced by the window's tests: start_virtual_display WORKDIR [XVFB_OPTION...]
# starts a virtual X display of 1280x1024 (its log in WORKDIR/xvfb.log),
# sets $xvfb to its process and exports DISPLAY; it fails the test when
# none starts. Another X server starting at the same moment may take the
# display number this one chose; then it ends at once, and another try
# finds a free one.
start_virtual_display() {
  local dir=$1; shift
  for _ in 1 2 3; do
    : >"$dir/display"
    exec 3>"$dir/display"
    Xvfb -displayfd 3 "$@" -screen 0 1280x1024x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
    kill -0 "$xvfb" 2>/dev/null && [ -s "$dir/display" ] && break
  done
  kill -0 "$xvfb" 2>/dev/null || { echo "no virtual X display: $(cat "$dir/xvfb.log")"; exit 1; }
  DISPLAY=":$(head -n1 "$dir/display")"
  export DISPLAY
}
