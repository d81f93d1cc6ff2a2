#!/usr/bin/env bash
# Installs into a staging folder and checks the tree: the programs, valid
# desktop entries and metainfo, manual pages that render without warnings,
# and the icons at their sizes.
#   install_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$work/install.log"
fail() { echo "install: $*"; exit 1; }

for program in usr/games/attractor usr/games/attractor-layers usr/bin/attractor-sim; do
  [ -x "$stage/$program" ] || fail "$program is missing"
done
version=$("$stage/usr/bin/attractor-sim" --version)
[ "$version" = "attractor-sim $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] ||
  fail "attractor-sim --version says '$version'"
"$stage/usr/bin/attractor-sim" --help | grep -q '^usage: attractor-sim' || fail "attractor-sim --help shows no usage"
for program in attractor attractor-layers; do
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$stage/usr/games/$program" --version)
  [ "$version" = "$program $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] ||
    fail "$program --version says '$version'"
done

for entry in attractor attractor-layers; do
  desktop-file-validate "$stage/usr/share/applications/$entry.desktop" || fail "$entry.desktop is not valid"
  grep -q "^Exec=/usr/games/$entry$" "$stage/usr/share/applications/$entry.desktop" || fail "$entry.desktop runs something else"
done
appstreamcli validate --no-net --pedantic "$stage/usr/share/metainfo/org.example.attractor.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "the metainfo is not valid"; }

# The window programs' pages among the games, attractor-sim's among the
# user commands, as the folders the programs are in.
for page in attractor.6 attractor-layers.6 attractor-sim.1; do
  file="$stage/usr/share/man/man${page##*.}/$page.gz"
  [ -f "$file" ] || fail "no manual page $page in man${page##*.}"
done
for page in attractor.6 attractor-sim.1; do
  file="$stage/usr/share/man/man${page##*.}/$page.gz"
  warnings=$(zcat "$file" | LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z 2>&1 || true)
  [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
  text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$file" 2>"$work/man.err")
  [ ! -s "$work/man.err" ] || fail "man -l $page: $(cat "$work/man.err")"
  grep -q "EXIT STATUS" <<<"$text" || fail "$page has no exit status"
  grep -q "OPTIONS" <<<"$text" || fail "$page lists no options"
done

for size in 48 128 256; do
  icon="$stage/usr/share/icons/hicolor/${size}x${size}/apps/attractor.png"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the $size icon is not ${size}x${size}"
done
for doc in README.md kept-behaviours.md copyright changelog.gz; do
  [ -f "$stage/usr/share/doc/attractor/$doc" ] || fail "no $doc"
done
echo "install: the staged tree is complete and valid"
