#!/usr/bin/env bash
# Sets up the machine with what the program needs, builds only the program (the program
# preset, in build/program: no tests, no benchmarks) and starts it on the current display.
# Arguments go to the program.
#
# The window needs a display, so without one it says so, and how to get one, before it
# installs or builds anything. Arguments such as --help or --version need no display.
set -euo pipefail
cd "$(dirname "$0")/.."

# Whether an X server listens on the local display named by DISPLAY (":0", ":0.0", "unix:0"),
# on the socket file of its number or on the abstract socket of the same name. A display on
# another host ("host:10", as ssh's forwarding sets it) cannot be looked at here and counts.
x_display_listens() {
  local name=${DISPLAY#unix}
  [[ $name =~ ^:([0-9]+)(\.[0-9]+)?$ ]] || return 0
  local socket=/tmp/.X11-unix/X${BASH_REMATCH[1]}
  [ -S "$socket" ] || grep -q " @$socket\$" /proc/net/unix 2>/dev/null
}

# Whether a Wayland compositor listens on WAYLAND_DISPLAY: a socket's path, or its name in
# XDG_RUNTIME_DIR.
wayland_display_listens() {
  local socket=$WAYLAND_DISPLAY
  [[ $socket == /* ]] || socket=${XDG_RUNTIME_DIR:-/nonexistent}/$socket
  [ -S "$socket" ]
}

# Names what is wrong with the display, or nothing when there is one to open.
display_problem() {
  if [ -n "${DISPLAY:-}" ] && x_display_listens; then return 0; fi
  if [ -n "${WAYLAND_DISPLAY:-}" ] && wayland_display_listens; then return 0; fi
  if [ -n "${DISPLAY:-}" ]; then
    echo "no X server listens on DISPLAY '$DISPLAY'"
  elif [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "no Wayland compositor listens on WAYLAND_DISPLAY '$WAYLAND_DISPLAY'"
  else
    echo "neither DISPLAY nor WAYLAND_DISPLAY is set"
  fi
}

if [ $# -eq 0 ]; then
  problem=$(display_problem)
  if [ -n "$problem" ]; then
    echo "start: fine-color needs a desktop session or a display, and $problem: run this in" \
      "a terminal of your desktop, set DISPLAY to an X server that runs, or give it a virtual" \
      "one with 'xvfb-run -a bash scripts/start.sh' (apt-get install xvfb)" >&2
    exit 1
  fi
fi

bash scripts/install-deps.sh --program

cmake --preset program >/dev/null
cmake --build --preset program
exec build/program/app/fine-color "$@"
