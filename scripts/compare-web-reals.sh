#!/usr/bin/env bash
# The sound-off run step of the web page's WebAssembly under node against
# the native build with the software reals (and the x87's, for scale): each
# built, then run in turn, five rounds, and the median times and ratios.
#   scripts/compare-web-reals.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
for preset in default soft; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target run_step_timing >/dev/null
done
cmake --preset web-tools >/dev/null
cmake --build --preset web-tools >/dev/null
# Its own build tree: the page's keeps no benchmarks.
cmake --preset web -B build/web-bench -DATTRACTOR_BENCH=ON >/dev/null
cmake --build build/web-bench --target run_step_timing >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for round in 1 2 3 4 5; do
  # ns a run step, ns a bare step
  echo "wasm $(node build/web-bench/bench/run_step_timing.js)" >>"$work/runs"
  echo "soft $(build/soft/bench/run_step_timing)" >>"$work/runs"
  echo "x87 $(build/default/bench/run_step_timing)" >>"$work/runs"
done
awk '
  function median(list,   n, i, j, t, v) {
    n = split(list, v, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    return v[int((n + 1) / 2)]
  }
  { run[$1] = run[$1] " " $2; bare[$1] = bare[$1] " " $3 }
  END {
    printf "%-24s %9s %9s %9s %12s %12s\n", "ns a step, median of 5", "wasm", "soft", "x87", "wasm/soft", "wasm/x87"
    w = median(run["wasm"]); s = median(run["soft"]); x = median(run["x87"])
    printf "%-24s %9.1f %9.1f %9.1f %12.2f %12.2f\n", "sound-off run step", w, s, x, w / s, w / x
    w = median(bare["wasm"]); s = median(bare["soft"]); x = median(bare["x87"])
    printf "%-24s %9.1f %9.1f %9.1f %12.2f %12.2f\n", "bare Euler step", w, s, x, w / s, w / x
  }' "$work/runs"
