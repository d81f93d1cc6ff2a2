#!/usr/bin/env bash
# The tree's format (clang-format for the C++, Prettier and ESLint for the
# page's JavaScript, each pinned in package-lock.json) and static checks
# (clang-tidy, the checks in .clang-tidy, where every finding is an error),
# over the compile commands of a build (build/default unless named) and, for
# the page's own sources (machine/web, programs/web), of a web build
# (build/web unless named, built first where it is missing) with
# emscripten's headers.
#   ./scripts/check-style.sh [format|tidy|all] [BUILD_DIR] [WEB_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
build=${2:-build/default}
web=${3:-build/web}
case $what in
  format | tidy | all) ;;
  *)
    echo "usage: $0 [format|tidy|all] [BUILD_DIR] [WEB_BUILD_DIR]" >&2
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
# The page's sources need its generated headers as well as its compile
# commands: a web build that is missing is made.
[ -f "$web/compile_commands.json" ] || ./scripts/build-web.sh "$web" >/dev/null
# Emscripten's compiler adds its target, its sysroot and its own macros to
# every command; clang-tidy is given them (not the code generator's -mllvm
# options).
read -ra implied < <(em++ --cflags)
web_args=()
for ((i = 0; i < ${#implied[@]}; i++)); do
  case ${implied[i]} in
    -mllvm) i=$((i + 1)) ;;
    -target) web_args+=("-extra-arg=--target=${implied[i + 1]}") && i=$((i + 1)) ;;
    *) web_args+=("-extra-arg=${implied[i]}") ;;
  esac
done
# The whole tree takes about a minute of the processors (far longer on a
# busy machine, where the test command runs it at idle priority); a file
# whose run spins (clang-tidy 16's dataflow analysis has done so, see
# programs/sim/.clang-tidy) is ended after five minutes of processor time,
# and the check fails with the log, instead of holding up the tests. A
# file's clean result is kept (scripts/tidy-cache.py), in
# ATTRACTOR_TIDY_CACHE or ~/.cache/attractor-clang-tidy, and stands while
# nothing clang-tidy reads for it changes; one unused for thirty days is let
# go.
cache=${ATTRACTOR_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/attractor-clang-tidy}
mkdir -p "$cache"
find "$cache" -type f -mtime +30 -delete
tidy() {  # BUILD_DIR LOG RUN-CLANG-TIDY-ARGUMENTS...
  local dir log=$2 cached
  dir=$(realpath "$1")
  shift 2
  ./scripts/tidy-cache.py keys "$dir" . "$dir/tidy-keys"
  cached=$dir/clang-tidy-cached
  printf '#!/bin/sh\nexec %q run %q %q clang-tidy-16 "$@"\n' "$(realpath scripts/tidy-cache.py)" "$dir/tidy-keys" \
    "$(realpath "$cache")" >"$cached"
  chmod +x "$cached"
  run-clang-tidy-16 -clang-tidy-binary "$cached" -quiet -j "$(nproc)" -p "$dir" "$@" >"$log" 2>&1 || {
    grep -E 'warning:|error:' "$log" | sort -u
    echo "clang-tidy found problems or did not finish ($log)"
    return 1
  }
}
status=0
tidy "$build" "$build/clang-tidy.log" "$(pwd)/(flow|orbit|services|machine|programs|tools)/" || status=1
tidy "$web" "$web/clang-tidy.log" "${web_args[@]}" "$(pwd)/(machine/web|programs/web)/" || status=1
[ "$status" -eq 0 ] || exit 1
echo "format and static checks clean"
