#!/usr/bin/env bash
# The orbit step with the software reals against the FPU's: builds the
# default and soft presets' benchmarks and runs them in turn, five rounds
# each, then prints the median times and their ratios, and what a
# sound-off pass at speed 1 costs of a core with each.
#   scripts/compare-soft-reals.sh
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in default soft; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target attractor_bench >/dev/null
done
filter='^(bareEulerStepOfTwoOrbiters|advanceBoth|soundOffRunStep)$'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for round in 1 2 3 4 5; do
  for preset in default soft; do
    # name, cpu time (ns; for the whole run step, from its items a second), and the run step's pace
    "build/$preset/bench/attractor_bench" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null |
      awk -F, -v preset="$preset" 'NR > 1 {
        gsub(/"/, ""); ns = $7 != "" ? 1e9 / $7 : $4
        steps = $8; sub(/.*: /, "", steps)
        print preset, $1, ns, steps }' >>"$work/runs"
  done
done
awk '
  function median(list,   n, i, j, t, v) {
    n = split(list, v, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    return v[int((n + 1) / 2)]
  }
  { time[$1 " " $2] = time[$1 " " $2] " " $3; if ($4 != "") steps = $4 }
  END {
    split("bareEulerStepOfTwoOrbiters advanceBoth soundOffRunStep", names, " ")
    printf "%-28s %10s %10s %7s\n", "ns a step, median of 5", "FPU", "software", "ratio"
    for (k = 1; k <= 3; k++) {
      native = median(time["default " names[k]]); soft = median(time["soft " names[k]])
      printf "%-28s %10.1f %10.1f %7.2f\n", names[k], native, soft, soft / native
      if (names[k] == "soundOffRunStep") { nativeStep = native; softStep = soft }
    }
    printf "a sound-off pass at speed 1 (%.0f steps/s) takes %.2f%% of a core with the FPU, %.2f%% in software\n",
      steps, steps * nativeStep / 1e7, steps * softStep / 1e7
  }' "$work/runs"
