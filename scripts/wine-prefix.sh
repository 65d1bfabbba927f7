# Sourced by the scripts that run Windows programs under Wine. It gives the calling script a
# private Wine prefix in a temporary folder of its own, ready to run programs at once:
#
#   source scripts/wine-prefix.sh
#   wine_prefix_start      # creates the prefix and starts its server and services; with an
#                          # X display as its argument (wine_prefix_start :7), on that display
#   ...                    # CTest, ninja or anything else that runs programs under Wine
#   wine_prefix_stop       # stops this prefix's server and removes the prefix
#
# wine_prefix_start also sets a trap that calls wine_prefix_stop when the script exits, before
# any trap that the script had set, so the prefix goes away on failure too. Only this prefix's
# server is ever stopped.

wine_prefix_dir=""

# Runs a Wine tool quietly, keeping its output in a log that is shown only when it fails.
wine_prefix_quiet() {
  local log="$wine_prefix_dir/$1.log"
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "wine-prefix: '$*' failed:" >&2
    cat "$log" >&2
    return 1
  fi
}

# Creates the prefix with its server already running and set to stay until it is stopped, so
# that the prefix's services, which the creation starts, stay up too. Without this, every
# program run later would wait for the services to start again, and a build could hang on them.
wine_prefix_create() {
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wine_prefix_quiet wineboot wineboot -i
}

# Stops this prefix's server and removes the prefix. WINEPREFIX names this prefix, so no other
# server is touched.
wine_prefix_kill() {
  WINEPREFIX="$wine_prefix_dir/prefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$wine_prefix_dir/prefix" wineserver -w 2>/dev/null || true
  rm -rf "$wine_prefix_dir/prefix"
}

wine_prefix_start() {
  wine_prefix_dir=$(mktemp -d "${TMPDIR:-/tmp}/fine-color-wine.XXXXXX")
  # On exit the prefix goes first, then whatever the caller had set to happen then, such as
  # stopping the X display that the prefix runs on.
  local previous
  previous=$(trap -p EXIT)
  previous=${previous#"trap -- '"}
  previous=${previous%"' EXIT"}
  trap "wine_prefix_stop${previous:+; $previous}" EXIT
  export WINEPREFIX="$wine_prefix_dir/prefix"
  # A 64-bit prefix only: the programs are 64-bit, and no 32-bit Wine is installed.
  export WINEARCH=win64
  # No debugging output, and none of the hint about a missing 32-bit Wine.
  export WINEDEBUG=-all
  # No .NET or HTML engines: nothing here needs them, and Wine would offer to download them.
  # No menu builder either: the shortcuts that an installer makes stay in the prefix, and none
  # becomes a desktop entry or an icon in the home folder of whoever runs the tests.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # Wine reads program paths and arguments in the encoding of the locale. In the C locale it
  # cannot start a program whose path holds a letter beyond ASCII (it fails with c0000135),
  # so the programs run in a UTF-8 locale, whatever the caller's is.
  export LC_ALL=C.UTF-8
  # Programs that open no window need no display; Wine runs them with none. Only a display
  # that the caller names is used, never one that the environment happens to hold.
  unset DISPLAY WAYLAND_DISPLAY
  if [ -n "${1:-}" ]; then
    export DISPLAY="$1"
  fi

  local started=$SECONDS
  # The very first start of Wine on a new machine has been seen to fail once, unable to load
  # kernel32.dll (exit 53); a second attempt then succeeds.
  if ! wine_prefix_create; then
    echo "wine-prefix: creating the prefix failed; trying once more" >&2
    wine_prefix_kill
    wine_prefix_create
  fi
  # A first, empty program shows that the prefix runs programs.
  wine_prefix_quiet first-run wine cmd /c exit
  # Wine closes the desktop a few seconds after the last program that uses it ends, and the
  # next program that uses windows, icons or the common controls then waits up to 14 s for it
  # to come back. A command interpreter that waits on a pipe holds the desktop open until the
  # prefix is stopped.
  mkfifo "$wine_prefix_dir/keeper"
  wine cmd <"$wine_prefix_dir/keeper" >"$wine_prefix_dir/keeper.log" 2>&1 &
  exec {wine_prefix_keeper}>"$wine_prefix_dir/keeper"
  # Tells the tests' fixture (scripts/wine-session.sh) that this prefix is open and kept so.
  export FINE_COLOR_WINE_SESSION_OPEN=$WINEPREFIX
  echo "wine-prefix: $WINEPREFIX ready in $((SECONDS - started)) s ($(du -sh "$WINEPREFIX" | cut -f1))"
}

wine_prefix_stop() {
  [ -n "$wine_prefix_dir" ] || return 0
  wine_prefix_kill
  if [ -n "${wine_prefix_keeper:-}" ]; then
    exec {wine_prefix_keeper}>&-
    wine_prefix_keeper=""
  fi
  rm -rf "$wine_prefix_dir"
  wine_prefix_dir=""
  unset FINE_COLOR_WINE_SESSION_OPEN
}
