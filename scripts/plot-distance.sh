#!/usr/bin/env bash
# Makes docs/paths-part.png: how far apart the two orbiters are, step by
# step, for 10, 28, 2.7 against 10, 28, 2.700001, from attractor-sim's trace,
# plotted with gnuplot (Debian's gnuplot-nox, installed when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v gnuplot >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends gnuplot-nox
fi
cmake --preset default >/dev/null
cmake --build --preset default --target attractor-sim >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  printf 'wait 0.3\nkey Space\nwait 0.3\nkey 2\nwait 0.3\nkey 0\nwait 0.3\n'
  for value in 10 28 2.7 10 28 2.700001; do printf 'type %s\\n\nwait 0.2\n' "$value"; done
} >"$work/session.script"
# Eight passes of 10001 steps, 80 time units of the Lorenz system.
./build/default/programs/attractor-sim --limit 18.5 --trace "$work/trace.tsv" "$work/session.script" || [ $? -eq 3 ]
gnuplot <<PLOT
set terminal pngcairo size 900,500 font "DejaVu Sans,11"
set output "docs/paths-part.png"
set title "Two orbiters from one point: 10, 28, 2.7 against 10, 28, 2.700001"
set xlabel "time of the Lorenz system (0.001 a step)"
set ylabel "distance between the orbiters"
set logscale y
set format y "10^{%T}"
set grid
set key off
plot "$work/trace.tsv" using ((\$2 - 1) * 10.001 + \$3 * 0.001):(\$11 > 0 ? \$11 : 1/0) every 10 with lines lw 1.5 lc rgb "#5555ff"
PLOT
echo "wrote docs/paths-part.png"
