#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with apt,
# uses the installed simulator from a folder outside the build, finds the
# manual page, and removes the package again, leaving nothing behind.
# It changes the system, so it runs only as root (as in CI); otherwise it
# is skipped (status 77).
#   package_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1 work=$2
[ "$(id -u)" -eq 0 ] || { echo "package: not root, skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
fail() { echo "package: $*"; exit 1; }
export DEBIAN_FRONTEND=noninteractive
# Another package manager at work (a second test run) is waited for.
apt=(apt-get -o DPkg::Lock::Timeout=300)

(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/cpack/attractor_*.deb)
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian found errors"; }

files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$')
"${apt[@]}" install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install failed"; }
trap '"${apt[@]}" remove -y -qq attractor >/dev/null 2>&1 || true' EXIT

cd "$work"
printf 'wait 1\ntext title.txt\nkey Space\nwait 0.3\nkey x\n' >session.script
status=0
/usr/bin/attractor-sim session.script || status=$?
[ "$status" -eq 0 ] || fail "the installed attractor-sim ended with $status"
grep -q "The Remarkable Warbling Chaos Pairs!" title.txt || fail "the installed attractor-sim drew no title"
[ -x /usr/games/attractor ] || fail "no /usr/games/attractor"
man -w attractor | grep -q '/man6/attractor.6' || fail "man -w attractor finds no page"
man -w attractor-sim | grep -q '/man1/attractor-sim.1' || fail "man -w attractor-sim finds no page in section 1"

"${apt[@]}" remove -y -qq attractor >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove failed"; }
trap - EXIT
if dpkg -L attractor >/dev/null 2>&1; then
  fail "dpkg still lists files of attractor"
fi
for file in $files; do
  [ ! -e "$file" ] || fail "$file is left behind"
done
echo "package: built, clean under lintian, installed, used and removed without a trace"
