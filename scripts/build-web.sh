#!/usr/bin/env bash
# Builds the web page into BUILD_DIR/web (index.html, index.js, index.wasm;
# BUILD_DIR is build/web unless named): first the glyph generator for this
# machine, then the page with Debian's emscripten. The arguments from the
# first that starts with "-" go to the page's configuration.
#   ./scripts/build-web.sh [BUILD_DIR] [CMAKE_OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/web
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  dir=$1
  shift
fi
# Emscripten's optimizer needs acorn, which Debian keeps in its own node
# module folder; a node from elsewhere does not look there.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
cmake --preset web-tools >/dev/null
cmake --build --preset web-tools
cmake --preset web -B "$dir" "$@" >/dev/null
cmake --build "$dir"
