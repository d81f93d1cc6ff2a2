#!/usr/bin/env bash
# Without a display the window's program ends at once with status 1 and
# says why, also when SDL_VIDEODRIVER is set but empty (which names no
# driver, so it must not let SDL take its invisible one and run on unseen);
# settings it does not take are named before that.
#   no_display_test.sh ATTRACTOR
set -euo pipefail
program=$1
# On a machine with a console that can be drawn on, the program would
# rightly open its window there.
if compgen -G '/dev/dri/card*' >/dev/null; then
  echo "a console display is there (/dev/dri): skipped"
  exit 77
fi
err=$(mktemp)
trap 'rm -f "$err"' EXIT
for driver in unset empty; do
  settings=(-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy ATTRACTOR_DRAWING=gl
            ATTRACTOR_SPEAKER=loud)
  [ "$driver" = empty ] && settings+=(SDL_VIDEODRIVER=)
  status=0
  env "${settings[@]}" timeout 20 "$program" 2>"$err" || status=$?
  if [ "$status" -ne 1 ]; then
    echo "SDL_VIDEODRIVER $driver: status $status, not 1; it said:" >&2
    cat "$err" >&2
    exit 1
  fi
  for said in "ATTRACTOR_DRAWING can only be surface or renderer, not 'gl'" \
              "ATTRACTOR_SPEAKER can only be raw (the square wave unfiltered), not 'loud'" \
              "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set"; do
    if ! grep -qF "$said" "$err"; then
      echo "SDL_VIDEODRIVER $driver: '$said' not said; it said:" >&2
      cat "$err" >&2
      exit 1
    fi
  done
done
echo "without a display: status 1 and the reason, with SDL_VIDEODRIVER unset and empty"
