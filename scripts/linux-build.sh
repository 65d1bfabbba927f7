# Sourced by the scripts of the Windows tests, which need two things of a Linux build: its
# generated icon file and picture, which the Windows build's must equal, and its end-to-end test
# program, which drives the Windows program under Wine. FINE_COLOR_LINUX_BUILD names a Linux
# build that has them (scripts/check.sh sets it to its release build); when it is not set, they
# are built in build/release, and FINE_COLOR_LINUX_BUILD is set to it.
if [ -z "${FINE_COLOR_LINUX_BUILD:-}" ]; then
  echo "$(basename "$0" .sh): building what the Windows tests need of the Linux build," \
    "in build/release"
  cmake --preset release >/dev/null
  cmake --build --preset release --target fine-color fine-color-wine-e2e-test
  export FINE_COLOR_LINUX_BUILD=$PWD/build/release
fi
