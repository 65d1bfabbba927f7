#!/usr/bin/env bash
# Checks that every realisation stays in its folder, forms/<name>/: no file outside a
# realisation's folder includes a toolkit's or a platform's header, no shared build file names a
# realisation, and no realisation keeps what it declares in the build's cache, where the next
# realisation configured in the same build folder would find it.
set -euo pipefail
cd "$(dirname "$0")/.."

# The realisations: the folders of forms/ whose build file makes the one call.
realisations=()
for file in forms/*/CMakeLists.txt; do
  if grep -q '^fine_color_realisation(' "$file"; then
    realisations+=("$(basename "$(dirname "$file")")")
  fi
done
inside=$(printf '%s|' "${realisations[@]}")
inside="^forms/(${inside%|})/"

status=0
headers='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]*|qpa/[^>"]*|windows\.h|winuser\.h|oleacc\.h|commctrl\.h|emscripten[^>"]*|X11/[^>"]*|xcb/[^>"]*|wayland-[^>"]*)[>"]'
while IFS= read -r line; do
  echo "check-layout: a toolkit's header outside its realisation: $line" >&2
  status=1
done < <(git ls-files '*.cpp' '*.h' | grep -Ev "$inside" | xargs grep -HnE "$headers" || true)

names=$(printf '%s|' "${realisations[@]}")
names="forms/(${names%|})\\b|forms-(${names%|})\\b"
while IFS= read -r line; do
  echo "check-layout: a shared build file names a realisation: $line" >&2
  status=1
done < <(git ls-files 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' | grep -Ev "$inside" |
  xargs grep -HnE "$names" || true)

while IFS= read -r line; do
  echo "check-layout: a realisation keeps a value in the cache: $line" >&2
  status=1
done < <(git ls-files 'forms/*CMakeLists.txt' 'forms/*.cmake' | xargs grep -Hn 'CACHE INTERNAL' || true)

[ "$status" -eq 0 ] && echo "check-layout: ${#realisations[@]} realisations, each in its folder"
exit "$status"
