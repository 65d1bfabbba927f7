#!/usr/bin/env bash
# Installs the Debian packages that building, testing, benchmarking and packaging need.
# It refreshes the package lists first, installs only what is missing, and uses sudo
# when it is not run as root. It is safe to run again.
set -euo pipefail

packages=(
  # The build.
  build-essential cmake ninja-build pkg-config clang-format
  # The toolkit: widgets, the offscreen, X11 and Wayland platform plugins.
  qt6-base-dev qt6-qpa-plugins qt6-wayland libgl-dev libxcb1-dev
  # The test and benchmark libraries; the instruction counter, whose ratio stays put on a
  # busy machine; XTEST, through which the click-to-pixels benchmark clicks.
  googletest libgtest-dev libgmock-dev libbenchmark-dev valgrind libxcb-xtest0-dev
  # The peer benchmark's image library (OpenCV's inRange and boundingRect); only the
  # benchmarks use it.
  libopencv-imgproc-dev
  # The end-to-end test: a real X server, a window manager and the means to drive it.
  xvfb openbox xdotool wmctrl x11-utils imagemagick
  # The end-to-end tests on Wayland: a compositor with an X11 backend, and XWayland.
  weston xwayland
  # The sanitizer build and the fuzzer.
  clang libclang-rt-14-dev
  # The generators of the icon and the picture: libpng writes the icon theme's PNG files.
  libpng-dev
  # The Windows build: the cross compiler with POSIX threads, Wine to run its tests, and a
  # reader of the resources in a Windows program file.
  g++-mingw-w64-x86-64-posix wine wine64 icoutils
  # The Windows installer's compiler, and what unpacks the portable archive in its test.
  nsis unzip
  # The Debian package, what shows the difference when two builds of it differ, and the
  # desktop validators.
  dpkg-dev file lintian diffoscope-minimal desktop-file-utils appstream
  # The web build: the WebAssembly compiler, node to run its tests, and the browser that the
  # page is tested in (through npm's puppeteer-core, which scripts/test-web.sh installs).
  emscripten nodejs chromium
)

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
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
