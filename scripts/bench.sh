#!/usr/bin/env bash
# Builds the release preset and runs every benchmark: the cost of a click against the floor
# and against the limit (in time, and in instructions counted by callgrind), the cost per
# sample as the picture grows, the click against OpenCV's inRange and boundingRect, the start-up time and memory
# against a bare Qt window, and the time from a click to the changed pixels on the screen
# against the same bare window, both under Xvfb, and the start-up time on X11, through
# XWayland and on Wayland; and the same for the Windows program, cross-built with the windows
# preset and run under Wine: the click against the floor built with the same toolchain, and
# start-up and memory against a bare Win32 window. Each figure with a goal is printed as a
# ratio with its goal. With --smoke, each runs once, briefly, only to show that it still
# works, and says that its figures are not judged.
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=false
pairs=30
win32_pairs=30
session_pairs=10
click_pairs=30
clicks=11
counted_runs=20
rounds=2000
click_args=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
if [ "${1:-}" = "--smoke" ]; then
  smoke=true
  pairs=1
  win32_pairs=1
  session_pairs=1
  click_pairs=1
  clicks=2
  counted_runs=1
  rounds=20
  click_args=(--benchmark_min_time=0.001 --benchmark_filter='click|floor|limit|growth/(320|1024)')
fi

# A smoke run is too short for its figures to mean anything: each goal it prints says so.
if $smoke; then
  echo "smoke run: every benchmark once, briefly; the figures are not judged against their goals"
  exec > >(sed -u 's/goal /not judged in a smoke run, goal /')
fi

cmake --preset release >/dev/null
cmake --build --preset release --target fine-color fine-color-click-bench \
  fine-color-bare-window fine-color-startup-bench fine-color-click-latency-bench \
  fine-color-session-startup-bench fine-color-peer-bench >/dev/null
bin=build/release/forms/qt/bench
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(date -u +%Y-%m-%d)"

echo "== one click, in time"
"$bin/fine-color-click-bench" --benchmark_color=false "${click_args[@]}"
# The same ratio with the click and the floor timed in turn, which a change of load on the
# machine cannot tilt.
"$bin/fine-color-click-bench" --interleaved "$rounds" 2>/dev/null

echo "== one click against OpenCV's inRange and boundingRect"
"$bin/fine-color-peer-bench" "$rounds" 2>/dev/null

# Instructions are counted for the runs alone, after a first run has touched everything.
echo "== one click, in instructions (callgrind)"
if command -v valgrind >/dev/null; then
  out=$(mktemp -d)
  for which in click floor limit; do
    valgrind --tool=callgrind --callgrind-out-file="$out/$which" --collect-atstart=no \
      "--toggle-collect=*counted*" "$bin/fine-color-click-bench" --instructions "$which" \
      "$counted_runs" >/dev/null 2>&1
  done
  click=$(awk '/^summary:/ {print $2}' "$out/click")
  floor=$(awk '/^summary:/ {print $2}' "$out/floor")
  limit=$(awk '/^summary:/ {print $2}' "$out/limit")
  rm -rf "$out"
  awk -v c="$click" -v f="$floor" -v l="$limit" -v n="$counted_runs" 'BEGIN {
    printf "instructions per click: %d, floor %d, limit %d; ratio click/floor: %.3f (goal <= 1.2), click/limit %.3f, limit/floor %.3f\n",
      c / n, f / n, l / n, c / f, c / l, l / f }'
else
  echo "valgrind is missing: no instruction count"
fi

echo "== start-up"
"$bin/fine-color-startup-bench" build/release/app/fine-color "$bin/fine-color-bare-window" "$pairs"

echo "== click to pixels"
"$bin/fine-color-click-latency-bench" build/release/app/fine-color "$bin/fine-color-bare-window" \
  "$click_pairs" "$clicks"

echo "== start-up on X11, through XWayland and on Wayland"
"$bin/fine-color-session-startup-bench" build/release/app/fine-color "$session_pairs"

echo "== Windows, under Wine"
cmake --preset windows >/dev/null
cmake --build --preset windows --target fine-color fine-color-win32-click-bench \
  fine-color-win32-bare-window fine-color-win32-startup-bench >/dev/null
win32_bin=build/windows/forms/win32/bench
awk -v n="$(stat -c %s build/windows/app/fine-color.exe)" 'BEGIN {
  printf "fine-color.exe: %d bytes, %.3f of 256 KiB (goal <= 1.0)\n", n, n / 262144 }'
(
  source scripts/wine-prefix.sh
  source scripts/x-display.sh
  trap x_display_stop EXIT
  x_display_start >/dev/null
  wine_prefix_start "$DISPLAY" >/dev/null
  wine "$win32_bin/fine-color-win32-click-bench.exe" "$rounds"
  wine "$win32_bin/fine-color-win32-startup-bench.exe" build/windows/app/fine-color.exe \
    "$win32_bin/fine-color-win32-bare-window.exe" "$win32_pairs"
)
