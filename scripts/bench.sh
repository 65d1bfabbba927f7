#!/usr/bin/env bash
# Builds the release preset and runs every benchmark: the cost of a click against the floor,
# the cost per sample as the picture grows, start-up time and memory against a bare Qt
# window under Xvfb, and start-up time on X11, through XWayland and on Wayland. With --smoke,
# each runs once, briefly, only to show that it still works.
set -euo pipefail
cd "$(dirname "$0")/.."

pairs=10
click_args=()
if [ "${1:-}" = "--smoke" ]; then
  pairs=1
  click_args=(--benchmark_min_time=0.001 --benchmark_filter='click|floor|growth/(320|1024)')
fi

cmake --preset release >/dev/null
cmake --build --preset release --target fine-color fine-color-click-bench \
  fine-color-bare-window fine-color-startup-bench fine-color-session-startup-bench >/dev/null
echo "machine: $(nproc) cores, $(date -u +%Y-%m-%d)"
build/release/bench/fine-color-click-bench --benchmark_color=false "${click_args[@]}"
build/release/bench/fine-color-startup-bench build/release/app/fine-color \
  build/release/bench/fine-color-bare-window "$pairs"
build/release/bench/fine-color-session-startup-bench build/release/app/fine-color "$pairs"
