#!/usr/bin/env bash
# Cross-builds the Windows program files with the windows preset and runs their tests under
# Wine, in a private Wine prefix that is removed again at the end. The window tests and the
# end-to-end test show windows, so the prefix runs on a private X display with a window
# manager, which is stopped at the end too.
#
# FINE_COLOR_TEST_SCREEN sets the size of the private X screen, 1600x1200x24 unless it is set;
# the tests hold on any screen, 1024x768x24 and 1920x1080x24 among them.
#
# FINE_COLOR_LINUX_BUILD names a Linux build whose generated icon file and picture the
# Windows build's must equal, and whose end-to-end test program drives the Windows program;
# without it, build/release is used if it is there.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-prefix.sh
source scripts/x-display.sh

trap x_display_stop EXIT
x_display_start "${FINE_COLOR_TEST_SCREEN:-1600x1200x24}"
wine_prefix_start "$DISPLAY"
cmake --workflow --preset windows
