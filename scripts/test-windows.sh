#!/usr/bin/env bash
# Cross-builds the Windows program files with the windows preset and runs their tests under
# Wine, in a private Wine prefix that is removed again at the end. The window tests and the
# end-to-end test show windows, so the prefix runs on a private X display with a window
# manager, which is stopped at the end too. Every test must run: one that is skipped or does
# not run fails the script.
#
# Two tests need a Linux build: its generated icon file and picture, which the Windows build's
# must equal, and its end-to-end test program, which drives the Windows program.
# FINE_COLOR_LINUX_BUILD names one that has them (scripts/check.sh sets it); without it, they
# are built in build/release first.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${FINE_COLOR_LINUX_BUILD:-}" ]; then
  echo "test-windows: building what the tests need of the Linux build in build/release"
  cmake --preset release >/dev/null
  cmake --build --preset release --target fine-color fine-color-wine-e2e-test
  export FINE_COLOR_LINUX_BUILD=$PWD/build/release
fi

source scripts/wine-prefix.sh
source scripts/x-display.sh

trap x_display_stop EXIT
x_display_start
wine_prefix_start "$DISPLAY"
cmake --preset windows
cmake --build --preset windows
bash scripts/ctest.sh --preset windows -j "$(nproc)"
