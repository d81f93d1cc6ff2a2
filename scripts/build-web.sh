#!/usr/bin/env bash
# Builds the web page into build/web/web (index.html, index.js, index.wasm):
# first the glyph generator for this machine, then the page with Debian's
# emscripten.
set -euo pipefail
cd "$(dirname "$0")/.."
# Emscripten's optimizer needs acorn, which Debian keeps in its own node
# module folder; a node from elsewhere does not look there.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
cmake --preset web-tools >/dev/null
cmake --build --preset web-tools
cmake --preset web "$@" >/dev/null
cmake --build --preset web
