#!/usr/bin/env bash
# The tree's format (clang-format for the C++, Prettier and ESLint for the
# page's JavaScript, each pinned in package-lock.json) and static checks
# (clang-tidy, the checks in .clang-tidy, where every finding is an error),
# over the compile commands of a build (build/default unless named).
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
  # The JavaScript tools as the lock file pins them, fetched again when it
  # changes (npm ci leaves its own copy of the lock in node_modules).
  if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
  fi
  mapfile -t scripts < <(git ls-files 'web/*.js' 'tests/web/*.js' eslint.config.js)
  # Both run, so that one run shows every finding.
  styled=0
  npx --no-install prettier --check --log-level warn "${scripts[@]}" || styled=1
  npx --no-install eslint --max-warnings 0 "${scripts[@]}" || styled=1
  [ "$styled" -eq 0 ] || { echo "the page's JavaScript: see Prettier's and ESLint's findings above"; exit 1; }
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
