#!/usr/bin/env bash
# The Windows simulator against the Linux one: the same scripts, options and
# clock give the same exit status and, byte for byte, the same traces, tone
# logs, recordings, shots and screen dumps. Each case runs sound on or off,
# in one of the two programs (--layers) and views, through the menus and six
# typed numbers into a run (or through the golden scripts).
#   sim_comparison_test.sh LINUX_SIM WINDOWS_SIM.exe WORK_DIR
set -euo pipefail
linux_sim=$(realpath "$1")
windows_sim=$(realpath "$2")
work=$3
here=$(dirname "$(realpath "$0")")
wine_run=$here/../support/wine-run.sh
golden=$here/../golden
rm -rf "$work" && mkdir -p "$work"
work=$(realpath "$work")
export WINEPREFIX=${WINEPREFIX:-$work/wine-prefix}
# The Wine processes of the test's own prefix end with it.
[ "$WINEPREFIX" != "$work/wine-prefix" ] || trap 'wineserver -k 2>/dev/null || true' EXIT

# A run through the menus: view key, sound key, the six numbers, how long
# to watch it before F1 (shots and dumps on the way).
run_script() {  # VIEW SOUND "SIX NUMBERS" SECONDS
  local view=$1 sound=$2 numbers=$3 seconds=$4
  printf 'wait 0.4\ntext title.txt\nshot title.png\nkey Space\nwait 0.3\nkey %s\nwait 0.3\nkey %s\nwait 0.3\n' "$view" "$sound"
  local n
  for n in $numbers; do printf 'type %s\\n\nwait 0.2\n' "$n"; done
  printf 'wait %s\nshot run.png\npixels run.pixels\nwait 0.5\nshot later.png\nkey F1\nwait 2\ntext end.txt\n' "$seconds"
}

# name | options | script (a golden one, or a run's)
cases=(
  "golden-title|--clock 0|golden:title-and-menus.script"
  "golden-sound-on|--clock 0|golden:sound-on-run.script"
  "suggested-sound-off|--clock 43200|run:1 0|10 28 2.7 10 28 2.71|2.5"
  "suggested-sound-on-layers|--layers --clock 3600|run:2 1|10 28 2.7 10 28 2.71|2"
  "apart-sound-off-layers|--layers --clock 7200.5|run:3 0|10 28 2.5 10 28 2.7|4.5"
  "written-forms-sound-on|--clock 86000|run:1 1|-1.5e3 0.1 &H10 10.000001 +28 2.7D0|1.5"
  "overflowing|--clock 100|run:2 0|1e30 1e30 1e30 10 28 2.7|1"
)

failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name options source numbers seconds <<<"$entry"
  dir=$work/$name
  mkdir -p "$dir/linux" "$dir/windows"
  case $source in
    golden:*) sed 's|OUT/||g' "$golden/${source#golden:}" >"$dir/script" ;;
    run:*)
      read -r view sound <<<"${source#run:}"
      run_script "$view" "$sound" "$numbers" "$seconds" >"$dir/script"
      ;;
  esac
  # shellcheck disable=SC2086 # the options are words
  set -- $options --limit 60 --trace trace.tsv --tones tones.log --gif recording.gif ../script
  status_linux=0 status_windows=0
  (cd "$dir/linux" && "$linux_sim" "$@" >stdout 2>stderr) || status_linux=$?
  (cd "$dir/windows" && "$wine_run" "$windows_sim" "$@" >stdout 2>stderr) || status_windows=$?
  problems=()
  [ "$status_linux" = "$status_windows" ] || problems+=("status $status_linux on Linux, $status_windows on Windows")
  [ "$status_linux" -le 1 ] || problems+=("the Linux simulator refused the case (status $status_linux): $(cat "$dir/linux/stderr")")
  linux_files=$(cd "$dir/linux" && ls | grep -v '^std' | sort)
  windows_files=$(cd "$dir/windows" && ls | grep -v '^std' | sort)
  [ "$linux_files" = "$windows_files" ] || problems+=("files: $(echo $linux_files) on Linux, $(echo $windows_files) on Windows")
  for file in $linux_files; do
    cmp -s "$dir/linux/$file" "$dir/windows/$file" || problems+=("$file differs: $(cmp "$dir/linux/$file" "$dir/windows/$file" 2>&1 | head -1)")
  done
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   $name: status $status_linux, $(echo $linux_files | wc -w) files the same ($(cat "$dir/linux"/* | wc -c) bytes)"
  else
    failed=1
    echo "FAIL $name:"
    printf '       %s\n' "${problems[@]}"
  fi
done
[ "$failed" -eq 0 ] && echo "the Windows simulator matches the Linux one in all ${#cases[@]} cases"
exit "$failed"
