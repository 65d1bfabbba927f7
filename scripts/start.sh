#!/usr/bin/env bash
# Sets up the machine, builds fine-color and starts it on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset release
cmake --build --preset release --target fine-color
exec build/release/app/fine-color "$@"
