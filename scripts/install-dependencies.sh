#!/usr/bin/env bash
# Installs what the project builds and tests with, from Debian's packages.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config        # the build
  libsdl2-dev                             # window, keyboard and sound
  libpng-dev                              # screenshots
  unifont                                 # the glyphs of the PC character set
  libgtest-dev libbenchmark-dev           # tests and benchmarks
  libgmp-dev                              # exact rationals for the number test's oracle
  clang libclang-rt-14-dev                # the number converter's fuzz target (libFuzzer)
  clang-format clang-tidy                 # formatting and static checks
  xvfb xdotool imagemagick                # the window smoke test
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
