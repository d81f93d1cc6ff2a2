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
mkdir -p "$(dirname "$WINEPREFIX")"
# Several programs may start at once: one of them makes the prefix, and one
# starts its server. The server and the prefix's own processes (services,
# device drivers) start here, apart, on no standard stream of the caller:
# begun by the program itself they would hold its output pipes open after
# it ended (seconds, or for good: a ctest run waits on them). The server
# stays a minute after its last program; `wineserver -k` with the same
# WINEPREFIX ends it and them at once.
(
  flock 9
  if [ ! -e "$WINEPREFIX/system.reg" ]; then
    wine wineboot --init 9>&-
    wineserver --wait
  fi
  # Status 0 when this started it, 2 when one was running. Neither it nor
  # the processes it serves keep the lock.
  if wineserver -p60 9>&-; then wine wineboot 9>&- || true; fi
) 9>"$WINEPREFIX.lock" </dev/null >/dev/null 2>&1
exec wine "$@"
