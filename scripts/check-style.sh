#!/usr/bin/env bash
# The tree's format (clang-format) and static checks (clang-tidy, the checks
# in .clang-tidy, where every finding is an error), over the compile commands of the
# default build.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
[ -f build/default/compile_commands.json ] || cmake --preset default >/dev/null
# The whole tree takes well under a minute; a run that spins (clang-tidy
# 16's dataflow analysis has done so, see programs/sim/.clang-tidy) fails
# after five minutes with its log instead of holding up the tests.
timeout 300 run-clang-tidy-16 -p build/default -quiet -j "$(nproc)" \
  "$(pwd)/(flow|orbit|services|machine|programs|tools)/" >build/default/clang-tidy.log 2>&1 || {
  grep -E 'warning:|error:' build/default/clang-tidy.log | sort -u
  echo "clang-tidy found problems or did not finish (build/default/clang-tidy.log)"
  exit 1
}
echo "format and static checks clean"
