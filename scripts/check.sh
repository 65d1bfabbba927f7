#!/usr/bin/env bash
# Sets up the machine and runs every test: installs the Debian packages, builds the release
# preset with warnings as errors, builds, checks, installs, tests and removes the Debian
# package, and runs the whole suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset release
cmake --build --preset release
bash scripts/test-package.sh
ctest --preset release
