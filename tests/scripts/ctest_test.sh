#!/usr/bin/env bash
# Tests scripts/ctest.sh, through which the check runs every suite: a test that passes passes;
# one that fails, is skipped, is disabled or cannot be started fails the run, and so does a
# test program that skips a test of its own, a test whose name shows a parameter's raw bytes,
# and a selection of no test at all. It runs on a
# small CMake project of such tests.
set -euo pipefail
ctest_sh=$(cd "$(dirname "$0")/../.." && pwd)/scripts/ctest.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/fine-color-ctest-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(cases NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME fails COMMAND false)
add_test(NAME skipped COMMAND sh -c "echo skipped: nothing to run on")
set_tests_properties(skipped PROPERTIES SKIP_REGULAR_EXPRESSION "skipped:")
add_test(NAME skipped-by-code COMMAND sh -c "exit 77")
set_tests_properties(skipped-by-code PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME disabled COMMAND true)
set_tests_properties(disabled PROPERTIES DISABLED ON)
add_test(NAME missing COMMAND /nonexistent/program)
# Test programs that skip a test of their own and end with success, as GoogleTest and Qt Test
# print it, after more output than ctest keeps of a passed test by default.
add_test(NAME skips-inside-gtest COMMAND sh -c "seq 2000; echo '[  SKIPPED ] 1 test'")
add_test(NAME skips-inside-qtest COMMAND sh -c "seq 2000; echo 'SKIP   : Case::f() no screen'")
# A name as GoogleTest gives it for a parameter without a printer.
add_test(NAME "raw/0  # GetParam() = 4-byte object <01-00 00-00>" COMMAND true)
CMAKE
cmake -S "$work" -B "$work/build" >/dev/null

failures=0
# The selection (a regular expression of test names) and whether the run must pass.
while read -r selection expected; do
  status=0
  (cd "$work/build" && bash "$ctest_sh" -R "$selection" >/dev/null 2>&1) || status=$?
  if [ "$expected" = passes ] && [ "$status" -ne 0 ]; then
    echo "FAIL: $selection fails ($status)" >&2
    failures=$((failures + 1))
  elif [ "$expected" = fails ] && [ "$status" -eq 0 ]; then
    echo "FAIL: $selection passes" >&2
    failures=$((failures + 1))
  fi
done <<'CASES'
^passes$ passes
^fails$ fails
^skipped$ fails
^skipped-by-code$ fails
^disabled$ fails
^missing$ fails
^skips-inside-gtest$ fails
^skips-inside-qtest$ fails
^raw/0 fails
^(passes|skipped)$ fails
^nothing$ fails
CASES

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "ctest.sh: every case passed"
