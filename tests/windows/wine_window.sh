# shellcheck shell=bash
# Sourced by the Windows window tests, which set $work (the test's folder,
# made afresh) and $probe (the screenshot probe) first:
#   wine_window_setup: a Wine prefix and a home of the test's own in $work
#     (the Wine user's folders, Pictures among them, are made in that
#     home), and a virtual X display; the program, the prefix's Wine
#     processes, the window manager and the display are ended with the test;
#   find_window PATTERN WHAT: waits until a window whose name matches
#     PATTERN shows, and sets $window;
#   shows NAME CHECK...: waits until a picture of the window passes the
#     probe's checks;
#   ended NAME WHAT [STATUS]: waits until the program ($app) ends after
#     WHAT, with STATUS (0 unless given).
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
wine_run=$here/../support/wine-run.sh
# shellcheck source=tests/smoke/virtual_display.sh
. "$here/../smoke/virtual_display.sh"

wine_window_setup() {
  export WINEPREFIX=${WINEPREFIX:-$work/wine-prefix}
  export HOME=$work/home
  mkdir -p "$HOME/Pictures"
  # The Wine processes of the test's own prefix end with it, before the
  # display they draw on.
  own_prefix=
  [ "$WINEPREFIX" != "$work/wine-prefix" ] || own_prefix=$WINEPREFIX
  trap '[ -n "${app:-}" ] && kill $app 2>/dev/null; [ -n "$own_prefix" ] && wineserver -k 2>/dev/null
    [ -n "${wm:-}" ] && kill $wm 2>/dev/null; kill ${xvfb:-} 2>/dev/null || true' EXIT
  start_virtual_display "$work"
}

# Looked for without --sync: Wine makes and drops windows of its own as a
# program starts, and a search that meets one as it goes fails.
find_window() {
  window=
  until window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [ -n "$window" ]; do
    limit=60 waited "$2" || exit 1
  done
  wait_over
}

shows() {
  local name=$1
  shift
  until import -window "$window" "$work/$name.png" 2>/dev/null && "$probe" "$work/$name.png" "$@" >"$work/$name.probe" 2>&1; do
    waited "the $name screen as expected ($work/$name.png)" || { cat "$work/$name.probe"; exit 1; }
  done
  wait_over
}

ended() {
  local status=0
  timeout 30 tail --pid="$app" -f /dev/null || { echo "window: the program did not end after $2"; exit 1; }
  wait "$app" || status=$?
  app=
  [ "$status" -eq "${3:-0}" ] || { echo "window: $2 ended it with status $status, not ${3:-0}"; cat "$work/$1.err" 2>/dev/null; exit 1; }
}
