#!/usr/bin/env bash
# Builds the web preset and runs its benchmarks: the click against its floor in WebAssembly on
# node, and in Debian's Chromium and Firefox ESR the time from navigation to the first frame
# against a bare page of the same layout, and the gzipped size of the site. Each figure is
# printed as a ratio or a size with its goal. With --smoke, each runs briefly, only to show
# that it still works. The engines may be named after it (chromium, firefox, webkit; an engine
# that cannot run the page bench says why, forms/web/tests/engines.js); Chromium and Firefox
# if none is. puppeteer-core must be installed in forms/web/tests (scripts/test-web.sh does it).
#
#   bash scripts/bench-web.sh [--smoke] [ENGINE...]
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=2000
pairs=30
if [ "${1:-}" = "--smoke" ]; then
  rounds=20
  pairs=1
  echo "a smoke run: each benchmark runs briefly, and its figures are not judged against their goals"
  shift
fi
engines=("$@")
[ "${#engines[@]}" -gt 0 ] || engines=(chromium firefox)

cmake --preset web >/dev/null
cmake --build --preset web --target fine-color-web-click-bench fine-color-site >/dev/null
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(date -u +%Y-%m-%d)"
node build/web/forms/web/bench/fine-color-web-click-bench.js "$rounds"
for engine in "${engines[@]}"; do
  node forms/web/bench/page_bench.js --engine="$engine" build/web/site "$pairs"
done
