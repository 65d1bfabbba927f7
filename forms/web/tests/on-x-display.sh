#!/usr/bin/env bash
# Runs the command on a private X display of its own (scripts/x-display.sh), for the engines
# that show their windows on X, and stops the display again when the command ends:
#
#   bash on-x-display.sh node browser_test.js --engine=webkit ...
#
# FINE_COLOR_X_SCREEN gives the screen's size (WIDTHxHEIGHTxDEPTH) where the default's is too
# small, as for windows at GTK's scale 3.
set -euo pipefail
source "$(dirname "$0")/../../../scripts/x-display.sh"
x_display_start ${FINE_COLOR_X_SCREEN:+"$FINE_COLOR_X_SCREEN"} >/dev/null
trap x_display_stop EXIT
"$@"
