#!/usr/bin/env bash
# Installs the Debian packages that building, testing, benchmarking and packaging need.
# It refreshes the package lists first, installs only what is missing, and uses sudo
# when it is not run as root. It is safe to run again.
set -euo pipefail

packages=(
  # The build.
  build-essential cmake ninja-build pkg-config clang-format
  # The toolkit: widgets, the offscreen and X11 platform plugins.
  qt6-base-dev qt6-qpa-plugins libgl-dev libxcb1-dev
  # The test and benchmark libraries; the instruction counter, whose ratio stays put on a
  # busy machine; XTEST, through which the click-to-pixels benchmark clicks.
  googletest libgtest-dev libgmock-dev libbenchmark-dev valgrind libxcb-xtest0-dev
  # The end-to-end test: a real X server, a window manager and the means to drive it.
  xvfb openbox xdotool wmctrl x11-utils imagemagick
  # The sanitizer build and the fuzzer.
  clang libclang-rt-14-dev
  # The Debian package and the desktop validators.
  dpkg-dev file lintian desktop-file-utils appstream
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

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: every package is present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
