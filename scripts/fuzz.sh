#!/usr/bin/env bash
# Builds the differential fuzzer of the detection with clang and runs it for a bounded time
# (FUZZ_SECONDS, 60 unless set), starting from the committed seeds and regressions. Any
# divergence from the model, crash or sanitizer report fails the run and leaves the input in
# build/fuzz/artifacts/; copy it to tests/fuzz/regressions/ to keep it as a regression case.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/corpus build/fuzz/artifacts
build/fuzz/tests/fuzz/fine-color-detect-fuzzer \
  -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 -timeout=20 -max_len=64 \
  -artifact_prefix=build/fuzz/artifacts/ \
  build/fuzz/corpus tests/fuzz/seeds tests/fuzz/regressions 2>&1 |
  grep -E '^(#[0-9]+.*DONE|Done|stat::|==[0-9]+==|SUMMARY|divergence|INFO: (Seed|Loaded))' || true
test "${PIPESTATUS[0]}" -eq 0
