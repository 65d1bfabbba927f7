#!/usr/bin/env bash
# Builds the web preset and runs its benchmarks: the click against its floor in WebAssembly on
# node, and in Debian's Chromium the time from navigation to the first frame against a bare
# page of the same layout, and the gzipped size of the site. Each figure is printed as a ratio
# or a size with its goal. With --smoke, each runs briefly, only to show that it still works.
# puppeteer-core must be installed in forms/web/tests (scripts/test-web.sh does it).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=2000
pairs=30
if [ "${1:-}" = "--smoke" ]; then
  rounds=20
  pairs=1
  echo "a smoke run: each benchmark runs briefly, and its figures are not judged against their goals"
fi

cmake --preset web >/dev/null
cmake --build --preset web --target fine-color-web-click-bench fine-color-site >/dev/null
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(date -u +%Y-%m-%d)"
node build/web/forms/web/bench/fine-color-web-click-bench.js "$rounds"
node forms/web/bench/page_bench.js build/web/site "$pairs"
