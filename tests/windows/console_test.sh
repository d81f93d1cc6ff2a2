#!/usr/bin/env bash
# The Windows window program's words on the command line, under Wine: what
# --version, --help and a bad option say reaches a pipe and a file the
# parent gives (standard output and error apart), and a console that
# starts it as Windows' consoles start a graphical program, with no
# standard streams of its own (console_parent.exe, run on a terminal of its
# own through script(1)); there too with its status, and with standard
# output alone given as a file, that file keeps it.
#   console_test.sh PROGRAM.exe CONSOLE_PARENT.exe WORK_DIR
set -euo pipefail
program=$(realpath "$1")
parent=$(realpath "$2")
work=$3
here=$(dirname "$(realpath "$0")")
wine_run=$here/../support/wine-run.sh
rm -rf "$work" && mkdir -p "$work"
work=$(realpath "$work")
name=$(basename "$program" .exe)
fail() {
  echo "console: $1"
  exit 1
}

status=0
"$wine_run" "$program" --version | tr -d '\r' >"$work/piped" || status=$?
grep -qx "$name [0-9][0-9.]*" "$work/piped" || fail "--version into a pipe: '$(cat "$work/piped")'"
status=0
"$wine_run" "$program" --help >"$work/help" 2>"$work/help.err" || status=$?
if ! { [ "$status" -eq 0 ] && grep -q "^usage: $name " "$work/help" && [ ! -s "$work/help.err" ]; }; then
  fail "--help into a file: status $status, '$(head -n1 "$work/help")'"
fi
status=0
"$wine_run" "$program" --bogus >"$work/bad" 2>"$work/bad.err" || status=$?
if ! { [ "$status" -eq 2 ] && grep -q "unknown option '--bogus'" "$work/bad.err" && [ ! -s "$work/bad" ]; }; then
  fail "a bad option with a file for each stream: status $status, '$(head -n1 "$work/bad.err")'"
fi

# In a console: console_parent.exe on a terminal of script's, its status
# the program's. Wine's console draws with terminal escapes, which are
# taken out before the text is read.
in_console() {  # FILE ARGUMENT...: the console's text in FILE; the status in $status
  local file=$1
  shift
  local command
  command=$(printf '%q ' "$wine_run" "$parent" "$@")
  status=0
  timeout 120 script -qec "$command" /dev/null >"$work/$file.raw" </dev/null || status=$?
  sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b\][^\x07]*\x07//g' -e 's/\r//g' "$work/$file.raw" >"$work/$file"
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }  # Wine's drive Z: is the root
in_console console-version "$(windows_path "$program")" --version
if ! { [ "$status" -eq 0 ] && grep -q "$name [0-9][0-9.]*" "$work/console-version"; }; then
  fail "--version in a console: status $status, the console showed '$(cat "$work/console-version")'"
fi
in_console console-bad "$(windows_path "$program")" --bogus
if ! { [ "$status" -eq 2 ] && grep -q "unknown option '--bogus'" "$work/console-bad" && grep -q "^usage: $name " "$work/console-bad"; }; then
  fail "a bad option in a console: status $status, the console showed '$(cat "$work/console-bad")'"
fi
# Standard output given as a file, standard error not: the version in the
# file and not in the console; a complaint in the console, the file empty.
in_console console-version-kept --output="$(windows_path "$work")\\version.txt" "$(windows_path "$program")" --version
if ! { [ "$status" -eq 0 ] && grep -q "$name [0-9][0-9.]*" "$work/version.txt" && ! grep -q "$name [0-9]" "$work/console-version-kept"; }; then
  fail "--version with standard output a file: status $status, the file '$(cat "$work/version.txt")'"
fi
in_console console-bad-kept --output="$(windows_path "$work")\\bad.txt" "$(windows_path "$program")" --bogus
if ! { [ "$status" -eq 2 ] && [ ! -s "$work/bad.txt" ] && grep -q "unknown option '--bogus'" "$work/console-bad-kept"; }; then
  fail "a bad option with standard output a file: status $status, the console showed '$(cat "$work/console-bad-kept")'"
fi
echo "console: --version, --help and a bad option into pipes and files, and into a console that gives no streams, alone or with standard output a file"
