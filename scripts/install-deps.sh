#!/usr/bin/env bash
# Installs the Debian packages that building, testing, benchmarking and packaging need; with
# --program, only those that building and running the program need (scripts/start.sh).
# It refreshes the package lists first, installs only what is missing, and uses sudo
# when it is not run as root. It is safe to run again. apt-get waits for another
# installation that holds the package manager's lock, for up to five minutes.
set -euo pipefail

# What the program needs: the build, the toolkit with its X11 and Wayland platform plugins and
# the header of its platform interface (qt6-base-private-dev, for the end of a run on Wayland:
# forms/qt/wayland_end.h), libpng, with which the generators write the icon theme's PNG
# files, and the X library with pkg-config to find it, through which the window writes its
# own size hints on X11 (forms/qt/x11_window.h).
program_packages=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-base-private-dev qt6-qpa-plugins qt6-wayland libgl-dev
  libpng-dev pkg-config libxcb1-dev
)

# What the checks need besides.
check_packages=(
  # The formatting check.
  clang-format
  # The test and benchmark libraries; the instruction counter, whose ratio stays put on a
  # busy machine; XTEST, through which the click-to-pixels benchmark clicks.
  googletest libgtest-dev libgmock-dev libbenchmark-dev valgrind libxcb-xtest0-dev
  # The peer benchmark's image library (OpenCV's inRange and boundingRect); only the
  # benchmarks use it.
  libopencv-imgproc-dev
  # The end-to-end test: a real X server, a window manager and the means to drive it.
  xvfb openbox xdotool wmctrl x11-utils imagemagick
  # Its accessibility test reads the window as a screen reader does: a private session bus,
  # the accessibility bus and its registry, and the Python AT-SPI client that reads them.
  dbus-daemon at-spi2-core python3-pyatspi
  # The end-to-end tests on Wayland: a compositor with an X11 backend, and XWayland.
  weston xwayland
  # The sanitizer build and the fuzzer.
  clang libclang-rt-14-dev
  # The Windows build: the cross compiler with POSIX threads, Wine to run its tests, and a
  # reader of the resources in a Windows program file.
  g++-mingw-w64-x86-64-posix wine wine64 icoutils
  # The Windows installer's compiler, and what unpacks the portable archive in its test.
  nsis unzip
  # The Debian package, what shows the difference when two builds of it differ, and the
  # desktop validators; what keeps a copy of an installed fine-color while the package test
  # installs its own.
  dpkg-dev file lintian diffoscope-minimal desktop-file-utils appstream dpkg-repack
  # The web build: the WebAssembly compiler, node to run its tests, and the browser that the
  # page is tested in (through npm's puppeteer-core, which scripts/test-web.sh installs).
  emscripten nodejs chromium
  # What renders the page's print in the browser test of its print style.
  poppler-utils
)

case "${1:-}" in
  "") packages=("${program_packages[@]}" "${check_packages[@]}") ;;
  --program) packages=("${program_packages[@]}") ;;
  *)
    echo "usage: install-deps.sh [--program]" >&2
    exit 2
    ;;
esac

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Some builds of node bring npm along; Debian's does not.
if ! command -v npm >/dev/null; then
  missing+=(npm)
fi

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: every package is present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
apt_get=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300)

# apt-get waits for dpkg's lock (DPkg::Lock::Timeout), but not for the lock of the package
# lists, which another apt-get update may hold; the update is tried again every five seconds
# while that lock is held, for up to five minutes.
log=$(mktemp "${TMPDIR:-/tmp}/fine-color-apt.XXXXXX")
trap 'rm -f "$log"' EXIT
waited=0
until "${apt_get[@]}" update -q </dev/null >"$log" 2>&1; do
  if ! grep -q 'Could not get lock' "$log" || [ "$waited" -ge 300 ]; then
    cat "$log" >&2
    exit 1
  fi
  [ "$waited" -gt 0 ] || echo "install-deps: waiting for another apt-get to release its lock"
  sleep 5
  waited=$((waited + 5))
done
cat "$log"
"${apt_get[@]}" install -y -q --no-install-recommends "${missing[@]}" </dev/null
