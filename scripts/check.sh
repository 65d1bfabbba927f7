#!/usr/bin/env bash
# Sets up the machine and runs every test:
#  1. installs the Debian packages, and checks that the code is formatted;
#  2. builds and tests the sanitizer preset (AddressSanitizer and UndefinedBehaviorSanitizer),
#     and the null preset, whose window lives in memory, with no display and no Wine;
#  3. runs the differential fuzzer for a bounded time;
#  4. builds the release preset, then builds, checks, installs, tests and removes the Debian
#     package, and builds it again in a second folder to show that the bytes are the same;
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
# Every build treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== sanitizers"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan

echo "== null realisation"
env -u DISPLAY -u WAYLAND_DISPLAY cmake --preset null
env -u DISPLAY -u WAYLAND_DISPLAY cmake --build --preset null
env -u DISPLAY -u WAYLAND_DISPLAY ctest --preset null

echo "== fuzzer"
bash scripts/fuzz.sh

echo "== release and package"
cmake --preset release
cmake --build --preset release
bash scripts/test-package.sh
bash scripts/check-reproducible.sh

echo "== windows"
FINE_COLOR_LINUX_BUILD="$PWD/build/release" bash scripts/test-windows.sh
FINE_COLOR_LINUX_BUILD="$PWD/build/release" bash scripts/test-windows-package.sh

echo "== web"
bash scripts/test-web.sh

echo "== benchmarks, once each"
bash scripts/bench.sh --smoke

echo "== release tests"
ctest --preset release
