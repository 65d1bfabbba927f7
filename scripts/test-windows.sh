#!/usr/bin/env bash
# Cross-builds the Windows program files with the windows preset and runs their tests under
# Wine, in a private Wine prefix that is removed again at the end. The window tests and the
# end-to-end test show windows, so the prefix runs on a private X display with a window
# manager, which is stopped at the end too. Every test must run: one that is skipped or does
# not run fails the script.
#
# Two tests need a Linux build: its generated icon file and picture, and its end-to-end test
# program. FINE_COLOR_LINUX_BUILD names one (scripts/check.sh sets it); without it, what they
# need is built in build/release first (scripts/linux-build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/linux-build.sh
source scripts/wine-prefix.sh
source scripts/x-display.sh

trap x_display_stop EXIT
x_display_start
wine_prefix_start "$DISPLAY"
cmake --preset windows
cmake --build --preset windows
bash scripts/ctest.sh --preset windows -j "$(nproc)"
