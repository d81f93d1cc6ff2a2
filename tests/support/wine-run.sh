#!/usr/bin/env bash
# Runs a Windows program under Wine in the Wine prefix WINEPREFIX, or the
# build's own (wine-prefix beside the build's CMakeCache.txt, found from the
# working directory up), made on first use; Wine's own messages are left
# out. The program's status is the status.
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$PWD
  while [ "$dir" != / ] && [ ! -e "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  if [ ! -e "$dir/CMakeCache.txt" ]; then
    echo "wine-run.sh: no build folder at or above $PWD; set WINEPREFIX to run elsewhere" >&2
    exit 2
  fi
  export WINEPREFIX=$dir/wine-prefix
fi
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Several tests may start at once: one of them makes the prefix.
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/system.reg" ]; then
      wine wineboot --init >/dev/null 2>&1
      wineserver --wait
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
