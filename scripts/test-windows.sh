#!/usr/bin/env bash
# Cross-builds the Windows program files with the windows preset and runs their tests under
# Wine, in a private Wine prefix that is removed again at the end.
#
# FINE_COLOR_LINUX_BUILD names a Linux build whose generated icon file and picture the
# Windows build's must equal; without it, build/release is used if it is there.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-prefix.sh

wine_prefix_start
cmake --workflow --preset windows
