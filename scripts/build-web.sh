#!/usr/bin/env bash
# Builds the web page into BUILD_DIR/web (index.html, index.js, index.wasm;
# BUILD_DIR is build/web unless named): first the glyph generator for this
# machine, then the page with Debian's emscripten. Further arguments go to
# the page's configuration.
#   ./scripts/build-web.sh [BUILD_DIR [CMAKE_OPTIONS...]]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/web}
[ $# -gt 0 ] && shift
# Emscripten's optimizer needs acorn, which Debian keeps in its own node
# module folder; a node from elsewhere does not look there.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
cmake --preset web-tools >/dev/null
cmake --build --preset web-tools
cmake --preset web -B "$dir" "$@" >/dev/null
cmake --build "$dir"
