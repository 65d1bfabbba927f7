#!/usr/bin/env bash
# Tests scripts/start.sh before it installs or builds anything: without a display that it can
# open, it says so in one line on standard error and exits 1, having called no package manager
# and no build; with one, it goes on to the build of the program preset.
#
# The package manager, the build and sudo are stand-ins on PATH that note each call, and the
# stand-in dpkg-query says that every package is installed.
set -euo pipefail
start=$(cd "$(dirname "$0")/../../../.." && pwd)/scripts/start.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/fine-color-start-test.XXXXXX")
server=""
cleanup() {
  [ -z "$server" ] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/bin"
for tool in apt-get sudo cmake; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 3\n' "$tool" "$work" >"$work/bin/$tool"
done
printf '#!/bin/sh\necho "dpkg-query $*" >>"%s/queries"\necho "install ok installed"\n' \
  "$work" >"$work/bin/dpkg-query"
chmod +x "$work/bin"/*
touch "$work/not-a-socket"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs start.sh with the environment given as NAME=VALUE words (an empty value unsets) and
# checks that it refuses in one line that names the cause and how to get a display.
refuses() {
  local name=$1 cause=$2
  shift 2
  rm -f "$work/calls" "$work/queries"
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" "$@" bash "$start" \
    >"$work/out" 2>"$work/err" </dev/null || status=$?
  [ "$status" -eq 1 ] || fail "$name: exit code $status, not 1"
  [ ! -s "$work/out" ] || fail "$name: wrote to standard output: $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$name: not one line:"$'\n'"$(cat "$work/err")"
  grep -q "fine-color needs a desktop session or a display, and $cause" "$work/err" ||
    fail "$name: does not say '$cause': $(cat "$work/err")"
  grep -q "xvfb-run" "$work/err" || fail "$name: does not say how to get a display"
  [ ! -e "$work/calls" ] && [ ! -e "$work/queries" ] ||
    fail "$name: installed or built: $(cat "$work/calls" "$work/queries" 2>/dev/null)"
}

refuses "no display" "neither DISPLAY nor WAYLAND_DISPLAY is set"
refuses "empty variables" "neither DISPLAY nor WAYLAND_DISPLAY is set" DISPLAY= WAYLAND_DISPLAY=
refuses "X display without a server" "no X server listens on DISPLAY ':65000'" DISPLAY=:65000
refuses "X screen without a server" "no X server listens on DISPLAY 'unix:65000.1'" \
  DISPLAY=unix:65000.1
refuses "Wayland display without a compositor" \
  "no Wayland compositor listens on WAYLAND_DISPLAY 'wayland-65000'" \
  WAYLAND_DISPLAY=wayland-65000 XDG_RUNTIME_DIR="$work"
refuses "Wayland display that is no socket" \
  "no Wayland compositor listens on WAYLAND_DISPLAY '$work/not-a-socket'" \
  WAYLAND_DISPLAY="$work/not-a-socket"

# With a display that runs, it goes on: it finds the packages present and configures the
# program preset, which the stand-in cmake fails with its exit code 3.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb does not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
rm -f "$work/calls"
status=0
env -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" DISPLAY=":$(cat "$work/display")" \
  bash "$start" >"$work/out" 2>"$work/err" </dev/null || status=$?
[ "$status" -eq 3 ] || fail "with a display: exit code $status, not the stand-in cmake's 3"
[ "$(head -n 1 "$work/calls" 2>/dev/null)" = "cmake --preset program" ] ||
  fail "with a display: the first call is '$(head -n 1 "$work/calls" 2>/dev/null)'"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "start.sh: every case passed"
