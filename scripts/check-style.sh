#!/usr/bin/env bash
# The tree's format (clang-format) and static checks (clang-tidy, the checks
# in .clang-tidy, where every finding is an error), over the compile commands of the
# default build.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
[ -f build/default/compile_commands.json ] || cmake --preset default >/dev/null
# The whole tree takes well under a minute; a clang-tidy that has not
# finished after five (it has been seen to spin on a file once in a long
# while) is stopped and the run made again, so that a stuck one never holds
# up the tests.
tidy() {
  timeout 300 run-clang-tidy-16 -p build/default -quiet -j "$(nproc)" \
    "$(pwd)/(flow|orbit|services|machine|programs|tools)/" >build/default/clang-tidy.log 2>&1
}
status=0
tidy || status=$?
if [ "$status" -eq 124 ]; then
  echo "clang-tidy did not finish in 5 minutes; running it again"
  status=0
  tidy || status=$?
fi
if [ "$status" -ne 0 ]; then
  grep -E 'warning:|error:' build/default/clang-tidy.log | sort -u
  echo "clang-tidy found problems (build/default/clang-tidy.log, status $status)"
  exit 1
fi
echo "format and static checks clean"
