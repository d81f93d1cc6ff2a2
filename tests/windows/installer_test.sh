#!/usr/bin/env bash
# The Windows installer under Wine, in a Wine prefix of its own: the zip's
# programs carry no debug information, its texts end their lines with CR LF;
# installed silently (/S), every file
# of the zip is in Program Files byte for byte,
# Apps & features has its entry, each window program has its Start-menu
# shortcut and the program a shortcut names runs, the installed simulator
# runs; uninstalled silently, no file, shortcut, folder or entry is left.
#   installer_test.sh SETUP.exe ZIP WORK_DIR
set -euo pipefail
setup=$(realpath "$1")
zip=$(realpath "$2")
work=$3
rm -rf "$work" && mkdir -p "$work"
work=$(realpath "$work")
# No menu entries of the desktop made from the shortcuts (outside the prefix).
export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=,winemenubuilder.exe=d
# The prefix's Wine processes end with the test, passed or failed.
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot --init >/dev/null 2>&1
wineserver --wait
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\attractor'
folder="$WINEPREFIX/drive_c/Program Files/attractor"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
shortcuts=("Chaos Pairs.lnk|attractor.exe|attractor" "Chaos Pairs (layers).lnk|attractor-layers.exe|attractor-layers")
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# The packaged programs go without debug information (a small download).
unpacked=$work/unpacked
mkdir -p "$unpacked"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$unpacked"
for program in "$unpacked"/*/*.exe; do
  sections=$(x86_64-w64-mingw32-objdump -h "$program" | awk '$2 ~ /^\.debug/ {print $2}' | tr '\n' ' ')
  [ -z "$sections" ] || fail "the packaged ${program##*/} carries debug sections: $sections"
done
echo "the packaged programs carry no debug sections"
# The texts with Windows' line endings, which older Notepads need.
for text in "$unpacked"/*/*.txt; do
  python3 -c 'import sys; t = open(sys.argv[1], "rb").read(); sys.exit(not t or t.count(b"\n") != t.count(b"\r\n"))' "$text" ||
    fail "the packaged ${text##*/} has a line not ended by CR LF"
done

wine "$setup" /S
wineserver --wait
[ -d "$folder" ] || { echo "FAIL: nothing installed in $folder"; exit 1; }
python3 - "$zip" "$folder" <<'PY' || failed=1
import sys, zipfile, pathlib
archive, folder = sys.argv[1], pathlib.Path(sys.argv[2])
names = [n for n in zipfile.ZipFile(archive).namelist() if not n.endswith("/")]
for name in names:
    installed = folder / name.split("/", 1)[1]
    if not installed.is_file() or installed.read_bytes() != zipfile.ZipFile(archive).read(name):
        print(f"FAIL: {installed.name} is not installed as the zip holds it")
        sys.exit(1)
extra = sorted(p.name for p in folder.iterdir()) 
expected = sorted([n.split("/", 1)[1] for n in names] + ["uninstall.exe"])
if extra != expected:
    print(f"FAIL: installed {extra}, expected {expected}")
    sys.exit(1)
print(f"installed: {', '.join(expected)}, each as the zip holds it")
PY
entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
for value in "DisplayName    REG_SZ    attractor" "DisplayVersion    REG_SZ    " "Publisher    REG_SZ    attractor" "UninstallString    REG_SZ    " "InstallLocation    REG_SZ    C:\\Program Files\\attractor"; do
  grep -qF "$value" <<<"$entry" || fail "the Apps & features entry lacks '$value': $entry"
done
# The size it shows, in KB: at most the installed files' total, and not
# far below it (each file's size rounded down at most).
installed_kb=$(find "$folder" -type f -printf '%s\n' | awk '{total += $1} END {printf "%d", total / 1024}')
file_count=$(find "$folder" -type f | wc -l)
size=$(awk '$1 == "EstimatedSize" && $2 == "REG_DWORD" {print $3}' <<<"$entry")
if [ -z "$size" ]; then
  fail "the Apps & features entry has no EstimatedSize: $entry"
elif ((size > installed_kb || size < installed_kb - file_count)); then
  fail "the Apps & features entry says $((size)) KB, the installed files are $installed_kb KB"
fi
version=$(cd "$work" && wine "$folder/attractor-sim.exe" --version | tr -d '\r')
[[ $version == "attractor-sim "* ]] || fail "the installed simulator says '$version'"
echo "the entry is in Apps & features ($((size)) KB of $installed_kb); the installed simulator says '$version'"
for entry in "${shortcuts[@]}"; do
  IFS='|' read -r link exe program <<<"$entry"
  if [ ! -f "$menu/$link" ]; then
    fail "no Start-menu shortcut $link"
    continue
  fi
  # The target as the shortcut holds it (its local path), run as Windows would.
  target=$(strings "$menu/$link" | grep -m1 -i "^C:.*$exe\$" || true)
  [ "$target" = "C:\\Program Files\\attractor\\$exe" ] || fail "$link names '$target', not the installed $exe"
  said=$( (cd "$work" && wine "$target" --version) | tr -d '\r')
  [ "$said" = "$program ${version#attractor-sim }" ] || fail "the program $link starts says '$said'"
done
echo "the Start-menu shortcuts start ${#shortcuts[@]} installed window programs"

# The uninstaller copies itself away and runs from there: wait for it.
wine "$folder/uninstall.exe" /S
wineserver --wait
[ ! -e "$folder" ] || fail "left behind: $(ls -A "$folder" | tr '\n' ' ')"
for entry in "${shortcuts[@]}"; do
  [ ! -e "$menu/${entry%%|*}" ] || fail "the shortcut ${entry%%|*} is still in the Start menu"
done
if wine reg query "$key" >/dev/null 2>&1; then fail "the Apps & features entry is still there"; fi
[ "$failed" -eq 0 ] && echo "uninstalled: no file, shortcut, folder or entry left"
exit "$failed"
