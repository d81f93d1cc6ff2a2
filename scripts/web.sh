#!/usr/bin/env bash
# Sets up, builds the web page and serves it on 127.0.0.1 (port 8000, or
# PORT): open http://127.0.0.1:8000/ (add ?layers for attractor-layers).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-dependencies.sh web
./scripts/build-web.sh
port=${PORT:-8000}
echo "attractor: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory build/web/web "$port"
