# Sourced by the scripts that show windows without a screen of their own. It gives the calling
# script a private X server, which picks a free display number, with a window manager on it:
#
#   source scripts/x-display.sh
#   x_display_start            # starts them and exports DISPLAY; a screen size such as
#                              # 1600x1200x24 may be given
#   ...                        # programs that open windows on $DISPLAY
#   x_display_stop             # stops them again
#
# Only the processes that x_display_start started are ever stopped.

x_display_dir=""
x_display_server=""
x_display_manager=""

# Waits, for up to 20 s, until the command succeeds, as long as the process lives; if it does
# not, says why with the process's log.
x_display_wait() {
  local process=$1 what=$2 log=$3
  shift 3
  local waited=0
  until "$@"; do
    if ! kill -0 "$process" 2>/dev/null || [ "$waited" -ge 200 ]; then
      echo "x-display: $what does not start:" >&2
      cat "$log" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

x_display_has_manager() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

x_display_start() {
  local screen=${1:-1600x1200x24}
  x_display_dir=$(mktemp -d "${TMPDIR:-/tmp}/fine-color-x.XXXXXX")
  # The server writes the number of the display it chose to the file descriptor it is given.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp \
    3>"$x_display_dir/display" >"$x_display_dir/xvfb.log" 2>&1 &
  x_display_server=$!
  x_display_wait "$x_display_server" Xvfb "$x_display_dir/xvfb.log" \
    test -s "$x_display_dir/display"
  export DISPLAY=":$(cat "$x_display_dir/display")"

  openbox --sm-disable >"$x_display_dir/openbox.log" 2>&1 &
  x_display_manager=$!
  x_display_wait "$x_display_manager" openbox "$x_display_dir/openbox.log" x_display_has_manager
  echo "x-display: Xvfb and openbox on $DISPLAY ($screen)"
}

x_display_stop() {
  local p
  for p in $x_display_manager $x_display_server; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  x_display_manager=""
  x_display_server=""
  [ -n "$x_display_dir" ] && rm -rf "$x_display_dir"
  x_display_dir=""
}
