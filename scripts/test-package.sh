#!/usr/bin/env bash
# Installs the Debian package on this machine, checks the installed program (its version and
# the end-to-end tests against it, on X11 and on Wayland) and removes the package again, also
# when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

deb=$(bash scripts/package.sh | tail -n 1)
echo "test-package: installing $deb"
"${as_root[@]}" apt-get install -y -q "./$deb" </dev/null >/dev/null
trap '"${as_root[@]}" apt-get remove -y -q fine-color </dev/null >/dev/null; echo "test-package: removed"' EXIT

version=$(/usr/bin/fine-color --version)
[ "$version" = "fine-color 1.00" ] || { echo "test-package: --version says '$version'" >&2; exit 1; }
echo "test-package: $version"
desktop-file-validate /usr/share/applications/org.example.FineColor.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.example.FineColor.metainfo.xml >/dev/null
FINE_COLOR_BINARY=/usr/bin/fine-color build/release/tests/fine-color-e2e-test
for session in wayland-only mixed; do
  FINE_COLOR_BINARY=/usr/bin/fine-color build/release/tests/wayland/fine-color-wayland-test "$session"
done
