#!/usr/bin/env bash
# Builds the Debian package from the release build and checks it with lintian.
# Prints the package's path on the last line.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
(cd build/release && rm -f fine-color_*.deb && cpack -G DEB >/dev/null)
deb=$(ls build/release/fine-color_*_amd64.deb)
lintian --fail-on error "$deb" 2>/dev/null || {
  echo "package: lintian found errors in $deb" >&2
  exit 1
}
echo "$deb"
