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

# Looked for without --sync, again and again: Wine makes and drops windows
# of its own as a program starts, and a search that meets one as it goes
# fails (BadWindow); a window found is taken once it is still there and
# shown when looked at by its id, and it is looked for again when it is
# gone later (see shows).
window_pattern=
find_window() {
  window= window_pattern=$1
  until look_for_window; do
    limit=60 waited "$2" || exit 1
  done
  wait_over
}
look_for_window() {  # true once $window is a shown window named as $window_pattern
  window=$(xdotool search --onlyvisible --name "$window_pattern" 2>/dev/null | head -n1) && [ -n "$window" ] &&
    xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'
}

shows() {
  local name=$1
  shift
  # import waits for a click when the window it was given is gone: bounded.
  until timeout 20 import -window "$window" "$work/$name.png" 2>/dev/null &&
    "$probe" "$work/$name.png" "$@" >"$work/$name.probe" 2>&1; do
    if ! xwininfo -id "$window" >/dev/null 2>&1; then
      echo "window: the window $window is gone; looking for the one named $window_pattern" >"$work/$name.probe"
      look_for_window || true
    fi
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
