#!/usr/bin/env bash
# What the window is given to play is bounded before it is read whole: a
# device without end, a pipe without end and a file over the 64 MB bound
# are each refused in one line naming the bound, the program's memory
# staying below its own, the bound and a margin; a folder and a missing file are
# refused with the system's reason. All before any window opens.
# A sanitised build (ANY_SIZE given) keeps shadow memory for every byte
# read, so there the lines and statuses are checked, not the memory.
#   play_bounds_test.sh ATTRACTOR WORKDIR [ANY_SIZE]
set -euo pipefail
program=$1 work=$2 anySize=${3:-}
rm -rf "$work" && mkdir -p "$work"
truncate -s 65M "$work/large.session"
mostKb=0 # the program's own peak (a file refused unread), the bound and a margin, in KB; set below

# NAME PLAY SAYS: the one line and status 1, and the largest resident size.
refused() {
  local name=$1 play=$2 says=$3 status=0
  peak=$(python3 -c '
import resource, subprocess, sys
with open(sys.argv[3], "w") as err:
    status = subprocess.run(["bash", "-c", sys.argv[1] + " " + sys.argv[2]], stderr=err, stdin=subprocess.DEVNULL).returncode
print(status, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' \
    "env -u DISPLAY -u WAYLAND_DISPLAY $(printf %q "$program")" "--play=$play" "$work/$name.err")
  read -r status peak <<<"$peak"
  if [ "$status" -ne 1 ] || [ "$(wc -l <"$work/$name.err")" -ne 1 ] || ! grep -q -- "$says" "$work/$name.err"; then
    echo "play bounds: $name: not refused in one line saying '$says' (status $status)"; cat "$work/$name.err"; exit 1
  fi
  if [ -z "$anySize" ] && [ "$peak" -gt "$mostKb" ]; then
    echo "play bounds: $name: the program took $peak KB, more than the bound and a margin"; exit 1
  fi
  echo "play bounds: $name: $(cat "$work/$name.err") ($peak KB at most)"
}
# The program's own size first (a sanitised build's is larger), from a
# file it refuses without reading.
mostKb=$((1 << 30))
refused missing "$work/none.session" "cannot read the kept session .* (No such file or directory)"
mostKb=$((peak + (64 + 16) * 1024))
refused zero /dev/zero "the session is larger than 64 MB"
refused endless '<(yes "input 39203908")' "the session is larger than 64 MB"
refused large "$work/large.session" "the session is larger than 64 MB"
refused folder "$work" "cannot read the kept session .* (Is a directory)"
