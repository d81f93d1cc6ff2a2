#!/usr/bin/env bash
# Fails when an object of the page's WebAssembly calls one of the compiler's
# 128-bit arithmetic helpers (WebAssembly has no 128-bit instructions, so
# each would be a library call on a hot path): every object file of the
# page's build tree, read with llvm-nm; no objects, or one llvm-nm cannot
# read, fails too.
#   scripts/check-page-helpers.sh [BUILD_DIR]   (default build/web)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/web}
helpers='__udivti3|__umodti3|__multi3|__lshrti3|__ashlti3|__divti3|__modti3'
mapfile -t objects < <(find "$dir" -path '*/CMakeFiles/*' -name '*.o' | sort)
if [ "${#objects[@]}" -eq 0 ]; then
  echo "check-page-helpers: no objects of the page in $dir" >&2
  exit 1
fi
found=0
for object in "${objects[@]}"; do
  undefined=$(llvm-nm --undefined-only "$object")
  if grep -Ew "$helpers" <<<"$undefined" >/dev/null; then
    echo "$object calls $(grep -Eow "$helpers" <<<"$undefined" | sort -u | tr '\n' ' ')"
    found=1
  fi
done
if [ "$found" -ne 0 ]; then
  echo "check-page-helpers: the page's WebAssembly calls 128-bit helpers (use services/reals/Uint128.h)" >&2
  exit 1
fi
echo "check-page-helpers: ${#objects[@]} objects, no 128-bit helper called"
