#!/usr/bin/env bash
# Runs ctest with the given arguments (a preset, -R, ...) and fails unless every test that it
# selects ran and passed. ctest itself counts a test that was skipped, or that was disabled,
# as passed, and lists it only under "The following tests did not run"; here a test that
# cannot run is a failure. Selecting no test at all is a failure too.
#
#   bash scripts/ctest.sh --preset release -j "$(nproc)"
set -euo pipefail

log=$(mktemp "${TMPDIR:-/tmp}/fine-color-ctest.XXXXXX")
trap 'rm -f "$log"' EXIT

status=0
ctest --no-tests=error "$@" 2>&1 | tee "$log" || status=$?
if grep -qE '\*\*\*(Skipped|Not Run)|The following tests did not run' "$log"; then
  echo "ctest: these tests did not run, which counts as a failure:" >&2
  grep -E '\*\*\*(Skipped|Not Run)' "$log" | sed 's/^ */  /' >&2 || true
  exit 1
fi
exit "$status"
