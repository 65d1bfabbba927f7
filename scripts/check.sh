#!/usr/bin/env bash
# Sets up the machine and runs every test:
#  1. installs the Debian packages, and checks that the code is formatted;
#  2. builds and tests the sanitizer preset (AddressSanitizer and UndefinedBehaviorSanitizer);
#  3. runs the differential fuzzer for a bounded time;
#  4. builds the release preset, then builds, checks, installs, tests and removes the Debian
#     package;
#  5. runs each benchmark once, briefly, to show that it still works;
#  6. runs the whole suite on the release build.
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

echo "== fuzzer"
bash scripts/fuzz.sh

echo "== release and package"
cmake --preset release
cmake --build --preset release
bash scripts/test-package.sh

echo "== benchmarks, once each"
bash scripts/bench.sh --smoke

echo "== release tests"
ctest --preset release
