#!/usr/bin/env bash
# The tree's format (clang-format) and static checks (clang-tidy, the checks
# in .clang-tidy, where every finding is an error), over the compile commands
# of a build (build/default unless named).
#   ./scripts/check-style.sh [format|tidy|all] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
build=${2:-build/default}
case $what in
  format | tidy | all) ;;
  *)
    echo "usage: $0 [format|tidy|all] [BUILD_DIR]" >&2
    exit 2
    ;;
esac
if [ "$what" != tidy ]; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
  clang-format --dry-run --Werror "${sources[@]}"
  [ "$what" = format ] && { echo "format clean"; exit 0; }
fi
[ -f "$build/compile_commands.json" ] || cmake --preset default -B "$build" >/dev/null
# The whole tree takes well under a minute; a run that spins (clang-tidy
# 16's dataflow analysis has done so, see programs/sim/.clang-tidy) fails
# after five minutes with its log instead of holding up the tests.
timeout 300 run-clang-tidy-16 -p "$build" -quiet -j "$(nproc)" \
  "$(pwd)/(flow|orbit|services|machine|programs|tools)/" >"$build/clang-tidy.log" 2>&1 || {
  grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u
  echo "clang-tidy found problems or did not finish ($build/clang-tidy.log)"
  exit 1
}
echo "format and static checks clean"
