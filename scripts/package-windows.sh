#!/usr/bin/env bash
# Builds the Windows distribution from the windows preset, in build/windows: the installer
# fine-color-1.00-win64.exe (NSIS) and the portable archive fine-color-1.00-win64.zip. Prints
# the paths of the installer and of the archive on the last two lines, in that order.
#
# The same commit gives the same two files: the program file has no link time in it, the time
# stamps of the archive come from SOURCE_DATE_EPOCH, which is the last commit's time unless the
# caller sets it, and are written in UTC (a ZIP archive keeps local times), the installer keeps
# no file dates, and the umask is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/source-date.sh
export TZ=UTC

build=build/windows
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null
rm -f "$build"/fine-color-*-win64.exe "$build"/fine-color-*-win64.zip
if ! (cd "$build" && cpack >cpack.log 2>&1); then
  echo "package-windows: cpack failed:" >&2
  cat "$build/cpack.log" >&2
  exit 1
fi
installer=$(ls "$build"/fine-color-*-win64.exe)
archive=$(ls "$build"/fine-color-*-win64.zip)
echo "$installer"
echo "$archive"
