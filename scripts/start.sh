#!/usr/bin/env bash
# Sets up the machine, builds fine-color and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset release
cmake --build --preset release
ctest --preset release
echo "start: the window is not there yet; the detection and its tests are built."
