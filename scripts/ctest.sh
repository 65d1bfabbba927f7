#!/usr/bin/env bash
# Runs ctest with the given arguments (a preset, -R, ...) and fails unless every test that it
# selects ran and passed. ctest itself counts a test that was skipped, or that was disabled,
# as passed, and lists it only under "The following tests did not run"; here a test that
# cannot run is a failure. Selecting no test at all is a failure too, and so is a test whose
# name shows a parameter as its raw bytes ("16-byte object <…>"), which change from build to
# build, so that the name of one build selects nothing in another: the parameter needs a printer.
#
#   bash scripts/ctest.sh --preset release -j "$(nproc)"
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/fine-color-ctest.XXXXXX")
trap 'rm -rf "$work"' EXIT

status=0
ctest --no-tests=error --output-junit "$work/results.xml" --test-output-size-passed 100000000 \
  "$@" 2>&1 | tee "$work/log" || status=$?

# A test program that CTest runs as one test can also skip a test of its own and still end with
# success, as GoogleTest's GTEST_SKIP and Qt Test's QSKIP do; what they print gives it away.
skipped_inside=$(awk '/<testcase / { match($0, /name="[^"]*"/); name = substr($0, RSTART + 6,
  RLENGTH - 7) } /\[  SKIPPED \]|SKIP   : / { print "  " name }' "$work/results.xml" 2>/dev/null |
  uniq)

raw_names=$(grep -oE '<testcase name="[^"]*[0-9]+-byte object[^"]*"' "$work/results.xml" \
  2>/dev/null | sed 's/^<testcase name="/  /; s/"$//; s/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g' || true)
if [ -n "$raw_names" ]; then
  echo "ctest: these test names show a parameter as its raw bytes; give it a printer:" >&2
  echo "$raw_names" >&2
  exit 1
fi

if grep -qE '\*\*\*(Skipped|Not Run)|The following tests did not run' "$work/log" ||
  [ -n "$skipped_inside" ]; then
  echo "ctest: these tests did not run, or skipped a part, which counts as a failure:" >&2
  grep -E '\*\*\*(Skipped|Not Run)' "$work/log" | sed 's/^ */  /' >&2 || true
  [ -z "$skipped_inside" ] || echo "$skipped_inside" >&2
  exit 1
fi
exit "$status"
