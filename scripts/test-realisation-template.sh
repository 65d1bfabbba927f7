#!/usr/bin/env bash
# Shows that the null realisation is a template that works as it stands: a copy of forms/null/
# under a new name, in a copy of the source tree, builds with FINE_COLOR_FORMS set to that name
# and no other change, and passes its tests, the shared window suite among them.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d "${TMPDIR:-/tmp}/fine-color-template.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The tracked files as they are in the working tree, without the builds.
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$work/"
cp -r forms/null "$work/forms/copied_template"
env -u DISPLAY -u WAYLAND_DISPLAY cmake -S "$work" -B "$work/build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DFINE_COLOR_WERROR=ON -DFINE_COLOR_BENCH=OFF \
  -DFINE_COLOR_FORMS=copied_template >/dev/null
env -u DISPLAY -u WAYLAND_DISPLAY cmake --build "$work/build" >/dev/null
env -u DISPLAY -u WAYLAND_DISPLAY bash scripts/ctest.sh --test-dir "$work/build" \
  -j "$(nproc)" >"$work/ctest.log" || {
  cat "$work/ctest.log" >&2
  echo "test-realisation-template: the copy of forms/null/ failed its tests" >&2
  exit 1
}
tail -n 3 "$work/ctest.log"
echo "test-realisation-template: a copy of forms/null/ builds and passes its tests"
