#!/usr/bin/env bash
# Sets up the machine and runs every test:
#  1. installs the Debian packages, and checks that the code is formatted and that every
#     realisation stays in its folder (scripts/check-layout.sh);
#  2. builds and tests the sanitizer preset (AddressSanitizer and UndefinedBehaviorSanitizer),
#     and the null preset, whose window lives in memory, with no display and no Wine, and a
#     copy of the null realisation under a new name (scripts/test-realisation-template.sh);
#  3. runs the differential fuzzer for a bounded time;
#  4. builds the release preset, then builds, checks, installs, tests and removes the Debian
#     package (a fine-color that was installed before is put back as it was), and builds it
#     again in a second folder to show that the bytes are the same;
#  5. cross-builds the Windows build and runs its tests under Wine, in a private Wine prefix,
#     comparing its generated icon and picture with the release build's; then builds the
#     Windows installer and the portable archive, and installs, runs and removes the one and
#     unpacks and runs the other under Wine, in another private prefix;
#  6. builds the web build, runs its unit tests on node and its window suite and browser test
#     in Chromium, builds its archive twice to show that the bytes are the same, and runs its
#     benchmarks once, briefly;
#  7. runs each benchmark once, briefly, to show that it still works;
#  8. runs the whole suite on the release build, the end-to-end tests on X11 and in Weston
#     (Wayland only, and Wayland with XWayland) among it.
# Every build treats warnings as errors. A test that is skipped or does not run fails the check.
# Builds and tests use as many jobs as the check has cores (nproc). Every stage runs, even when
# an earlier one failed, and each stops at its own first failed command; each says how long it
# took, and the end gives a table of the stages with their results and times. The check fails
# with the exit code of the first stage that failed.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

# The stages, each a function that runs in a shell of its own with the options above, so that
# a failed command ends its stage and no other.
stage_rows=()
first_failure=0
stage() {
  local name=$1 function=$2 started=$SECONDS status=0
  echo "== $name"
  set +e
  (
    set -e
    "$function"
  )
  status=$?
  set -e
  local took=$((SECONDS - started)) result=passed
  if [ "$status" -ne 0 ]; then
    result="failed ($status)"
    [ "$first_failure" -ne 0 ] || first_failure=$status
  fi
  echo "== $name: $result, $took s"
  stage_rows+=("$(printf '%-24s %-12s %6d s' "$name" "$result" "$took")")
}

packages() {
  bash scripts/install-deps.sh
}

formatting() {
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
  bash scripts/check-layout.sh
}

sanitizers() {
  cmake --preset asan
  cmake --build --preset asan
  bash scripts/ctest.sh --preset asan -j "$jobs"
}

null_realisation() {
  env -u DISPLAY -u WAYLAND_DISPLAY cmake --preset null
  env -u DISPLAY -u WAYLAND_DISPLAY cmake --build --preset null
  env -u DISPLAY -u WAYLAND_DISPLAY bash scripts/ctest.sh --preset null -j "$jobs"
  bash scripts/test-realisation-template.sh
}

fuzzer() {
  bash scripts/fuzz.sh
}

release_and_package() {
  cmake --preset release
  cmake --build --preset release
  bash scripts/test-package.sh
  bash scripts/check-reproducible.sh
}

windows() {
  FINE_COLOR_LINUX_BUILD="$PWD/build/release" bash scripts/test-windows.sh
  FINE_COLOR_LINUX_BUILD="$PWD/build/release" bash scripts/test-windows-package.sh
}

web() {
  bash scripts/test-web.sh
}

benchmarks() {
  bash scripts/bench.sh --smoke
}

release_tests() {
  bash scripts/ctest.sh --preset release -j "$jobs"
}

stage "packages" packages
stage "formatting" formatting
stage "sanitizers" sanitizers
stage "null realisation" null_realisation
stage "fuzzer" fuzzer
stage "release and package" release_and_package
stage "windows" windows
stage "web" web
stage "benchmarks, once each" benchmarks
stage "release tests" release_tests

echo "== the check took $SECONDS s on $jobs cores$([ "$first_failure" -eq 0 ] || echo ", and failed"):"
printf '%-24s %-12s %8s\n' "stage" "result" "time"
printf '%s\n' "${stage_rows[@]}"
exit "$first_failure"
