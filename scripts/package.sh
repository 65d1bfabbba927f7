#!/usr/bin/env bash
# Builds the Debian package from the release build and checks it with lintian.
# Prints the package's path on the last line.
#
# The package is reproducible: the same commit gives the same bytes. Its time stamps come from
# SOURCE_DATE_EPOCH, which is the last commit's time unless the caller sets it; the umask is
# fixed, so that the modes of its folders and members do not depend on the caller's; CPack
# writes the files in sorted order, and the manual page and the changelog are compressed
# without a time stamp.
#
# Usage: package.sh [BUILD-FOLDER]
# By default it builds in build/release. Another folder is configured from the release preset
# with only the program and its packaging (no tests, no benchmarks), which puts exactly the
# same files into the package; scripts/check-reproducible.sh builds one to compare the two
# packages byte for byte, so lintian checks only the package of build/release.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/source-date.sh

build=build/release
configure=(cmake --preset release)
if [ $# -gt 0 ]; then
  build=$1
  configure+=(-B "$build" -DFINE_COLOR_TESTS=OFF -DFINE_COLOR_BENCH=OFF)
fi
"${configure[@]}" >/dev/null
cmake --build "$build" >/dev/null
(cd "$build" && rm -f fine-color_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/fine-color_*_amd64.deb)
if [ "$build" = build/release ]; then
  lintian --fail-on error "$deb" 2>/dev/null || {
    echo "package: lintian found errors in $deb" >&2
    exit 1
  }
fi
echo "$deb"
