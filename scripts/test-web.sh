#!/usr/bin/env bash
# Builds the web build with the web preset, runs its unit tests and fuzz replay on node and its
# window suite and browser test in the page's browser engines, and builds the site's archive a
# second time in another folder to show that the bytes are the same; last, it runs the
# benchmarks of the web build once, briefly.
#
#   bash scripts/test-web.sh [--engine chromium|firefox|webkit]
#
# With --engine, the page's tests run in that engine only (and the benchmarks in it, where they
# run in it); without, in all three: Debian's Chromium and Firefox ESR, and WebKitGTK's
# MiniBrowser (forms/web/tests/engines.js). puppeteer-core comes from npm, at the version of
# the committed lock file; no browser is downloaded.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/source-date.sh

engines=(chromium firefox webkit)
case "${1:-}" in
  "") ;;
  --engine)
    case "${2:-}" in
      chromium | firefox | webkit) engines=("$2") ;;
      *) echo "usage: bash scripts/test-web.sh [--engine chromium|firefox|webkit]" >&2; exit 2 ;;
    esac ;;
  *) echo "usage: bash scripts/test-web.sh [--engine chromium|firefox|webkit]" >&2; exit 2 ;;
esac
# The tests of the other engines are left out by their labels; every other test runs.
others=()
for engine in chromium firefox webkit; do
  [[ " ${engines[*]} " == *" $engine "* ]] || others+=("engine-$engine")
done
exclude=()
if [ "${#others[@]}" -gt 0 ]; then
  exclude=(-LE "^($(IFS='|'; echo "${others[*]}"))\$")
fi

npm ci --prefix forms/web/tests --ignore-scripts --no-audit --no-fund --loglevel=error
cmake --preset web
cmake --build --preset web
bash scripts/ctest.sh --preset web -j "$(nproc)" "${exclude[@]}"
# Each engine's count of the tests passed, as each suite summed it up in CTest's log.
grep -hE '^(browser|window suite|screens|accessibility) in (chromium|firefox|webkit): ' \
  build/web/Testing/Temporary/LastTest.log | sed 's/^/test-web: /' | sort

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
bash scripts/bench-web.sh --smoke "${engines[@]}"
