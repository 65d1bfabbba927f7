#!/usr/bin/env bash
# Builds the web build with the web preset, runs its unit tests and fuzz replay on node and its
# browser test in Debian's Chromium, and builds the site's archive a second time in another
# folder to show that the bytes are the same; last, it runs the benchmarks of the web build
# once, briefly.
#
# puppeteer-core comes from npm, at the version of the committed lock file; no browser is
# downloaded, the test drives /usr/bin/chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/source-date.sh

npm ci --prefix forms/web/tests --ignore-scripts --no-audit --no-fund --loglevel=error
cmake --preset web
cmake --build --preset web
bash scripts/ctest.sh --preset web -j "$(nproc)"

# Emscripten's tools run on node and need its packaged modules, which the web preset finds
# for its own folder only.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
again=build/web-again
cmake --preset web -B "$again" -DFINE_COLOR_TESTS=OFF >/dev/null
cmake --build "$again" --target fine-color-site >/dev/null
archive=fine-color-1.00-web.zip
if ! cmp "build/web/$archive" "$again/$archive"; then
  echo "test-web: two builds of one commit gave different archives" >&2
  exit 1
fi
echo "test-web: build/web/$archive is the same from two builds"

# The benchmarks of the web build, briefly.
bash scripts/bench-web.sh --smoke
