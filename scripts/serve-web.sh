#!/usr/bin/env bash
# Builds the site with the web preset and serves it at http://127.0.0.1:8000/ (only there,
# not to other machines) until it is stopped with Ctrl+C. A first argument sets another port.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset web >/dev/null
cmake --build --preset web --target fine-color-site
exec node forms/web/server.js build/web/site "${1:-8000}"
