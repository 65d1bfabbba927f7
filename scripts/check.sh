#!/usr/bin/env bash
# Sets up the machine and runs every test: installs the Debian packages, builds the release
# preset with warnings as errors and runs the whole suite through CTest, then builds, checks,
# installs, tests and removes the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset release
cmake --build --preset release
ctest --preset release

bash scripts/test-package.sh
