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
# Builds and tests use as many jobs as the check has cores (nproc); each stage says how long
# it took, and the end lists them all.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

# Each stage begins with its name; when it ends, it says how long it took.
stage_name=""
stage_started=$SECONDS
stage_times=()
stage_end() {
  [ -n "$stage_name" ] || return 0
  local took=$((SECONDS - stage_started))
  echo "== $stage_name: $took s"
  stage_times+=("$(printf '%6d s  %s' "$took" "$stage_name")")
  stage_name=""
}
stage() {
  stage_end
  stage_name=$1
  stage_started=$SECONDS
  echo "== $stage_name"
}
stage_summary() {
  local status=$?
  stage_end
  echo "== the check took $SECONDS s on $jobs cores$([ "$status" -eq 0 ] || echo ", and failed"):"
  printf '%s\n' "${stage_times[@]}"
}
trap stage_summary EXIT

stage "packages"
bash scripts/install-deps.sh

stage "formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
bash scripts/check-layout.sh

stage "sanitizers"
cmake --preset asan
cmake --build --preset asan
bash scripts/ctest.sh --preset asan -j "$jobs"

stage "null realisation"
env -u DISPLAY -u WAYLAND_DISPLAY cmake --preset null
env -u DISPLAY -u WAYLAND_DISPLAY cmake --build --preset null
env -u DISPLAY -u WAYLAND_DISPLAY bash scripts/ctest.sh --preset null -j "$jobs"
bash scripts/test-realisation-template.sh

stage "fuzzer"
bash scripts/fuzz.sh

stage "release and package"
cmake --preset release
cmake --build --preset release
bash scripts/test-package.sh
bash scripts/check-reproducible.sh

stage "windows"
FINE_COLOR_LINUX_BUILD="$PWD/build/release" bash scripts/test-windows.sh
FINE_COLOR_LINUX_BUILD="$PWD/build/release" bash scripts/test-windows-package.sh

stage "web"
bash scripts/test-web.sh

stage "benchmarks, once each"
bash scripts/bench.sh --smoke

stage "release tests"
bash scripts/ctest.sh --preset release -j "$jobs"
