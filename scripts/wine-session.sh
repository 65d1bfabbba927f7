#!/usr/bin/env bash
# The Wine session that the tests of a cross build run in, as CTest's fixture starts and stops
# it (forms/win32/CMakeLists.txt), so that `ctest` and `cmake --workflow --preset windows` run
# them as scripts/test-windows.sh does:
#
#   wine-session.sh start DIR   starts a private Wine prefix, made and kept open as
#                               scripts/wine-prefix.sh makes it, on the caller's X display, or
#                               where there is none on a private Xvfb with openbox
#                               (scripts/x-display.sh), and writes the variables that run
#                               programs in it to DIR/environment;
#   wine-session.sh stop DIR    stops them again and removes DIR.
#
# The tests' programs read DIR/environment through the build's emulator
# (forms/win32/tests/in_wine_session.sh.in).
# A caller that runs in such a session already (scripts/test-windows.sh starts one) is left in
# it: start and stop then do nothing. The session also ends by itself when the process that
# started it (CTest) ends, so that a run that is interrupted before the stop leaves nothing
# behind. FINE_COLOR_TEST_SCREEN sets the size of a private screen, 1600x1200x24 unless set.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: wine-session.sh start|stop DIR" >&2
  exit 2
}
[ "$#" -ge 2 ] || usage
command=$1
dir=$2

# Runs detached from the caller, holding the display and the prefix until it is stopped or the
# process that it watches ends. Stopping it runs the traps that stop what it started.
hold() {
  local watched=$1
  source "$here/x-display.sh"
  source "$here/wine-prefix.sh"
  # What the session wrote goes with it, so that no program is run in a session that is gone.
  trap 'rm -f "$dir/environment"; x_display_stop' EXIT
  trap 'exit 0' TERM INT
  if [ -z "${DISPLAY:-}" ]; then
    x_display_start "${FINE_COLOR_TEST_SCREEN:-1600x1200x24}"
  fi
  wine_prefix_start "$DISPLAY"
  {
    local name
    for name in DISPLAY WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES LC_ALL \
      FINE_COLOR_WINE_SESSION_OPEN; do
      printf 'export %s=%q\n' "$name" "${!name}"
    done
    echo "unset WAYLAND_DISPLAY"
  } >"$dir/environment.new"
  mv "$dir/environment.new" "$dir/environment"
  while kill -0 "$watched" 2>/dev/null; do
    sleep 1
  done
}

stop() {
  if [ -f "$dir/holder" ]; then
    local holder waited=0
    holder=$(cat "$dir/holder")
    kill -TERM "$holder" 2>/dev/null || true
    while kill -0 "$holder" 2>/dev/null; do
      if [ "$waited" -ge 600 ]; then
        echo "wine-session: the session in $dir does not stop:" >&2
        cat "$dir/session.log" >&2
        return 1
      fi
      sleep 0.1
      waited=$((waited + 1))
    done
  fi
  rm -rf "$dir"
}

case "$command" in
  start)
    if [ -n "${FINE_COLOR_WINE_SESSION_OPEN:-}" ] &&
      [ "$FINE_COLOR_WINE_SESSION_OPEN" = "${WINEPREFIX:-}" ]; then
      rm -rf "$dir"
      echo "wine-session: the tests run in the caller's session, $WINEPREFIX on $DISPLAY"
      exit 0
    fi
    # A session that an earlier run left goes first.
    stop
    mkdir -p "$dir"
    setsid bash "$0" hold "$dir" "$PPID" </dev/null >"$dir/session.log" 2>&1 &
    echo $! >"$dir/holder"
    # Creating a prefix takes about 10 s on a quiet machine; the wait follows the session,
    # which says why it failed if it does.
    until [ -f "$dir/environment" ]; do
      if ! kill -0 "$(cat "$dir/holder")" 2>/dev/null; then
        echo "wine-session: the session does not start:" >&2
        cat "$dir/session.log" >&2
        rm -rf "$dir"
        exit 1
      fi
      sleep 0.1
    done
    cat "$dir/session.log"
    ;;
  hold)
    [ "$#" -eq 3 ] || usage
    hold "$3"
    ;;
  stop)
    stop
    ;;
  *)
    usage
    ;;
esac
