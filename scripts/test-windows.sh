#!/usr/bin/env bash
# Cross-builds the Windows program files with the windows preset and runs their tests under
# Wine, in a private Wine prefix that is removed again at the end. The window tests and the
# end-to-end test show windows, so the prefix runs on a private X display with a window
# manager, which is stopped at the end too. Every test must run: one that is skipped or does
# not run fails the script.
#
# FINE_COLOR_TEST_SCREEN sets the size of the private X screen, 1600x1200x24 unless it is set;
# the tests hold on any screen, 1024x768x24 and 1920x1080x24 among them.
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
x_display_start "${FINE_COLOR_TEST_SCREEN:-1600x1200x24}"
wine_prefix_start "$DISPLAY"
cmake --preset windows
cmake --build --preset windows
bash scripts/ctest.sh --preset windows -j "$(nproc)"
