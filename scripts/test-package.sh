#!/usr/bin/env bash
# Installs the Debian package on this machine, checks the installed program (its version and
# the end-to-end tests against it, on X11 and on Wayland) and removes the package again, also
# when a check fails.
#
# The machine's own installation is left as it was found: a fine-color that was installed
# before is first kept as a package file (with dpkg-repack, from the installed files) and is
# put back at the end, at its version, with its mark as installed by hand or automatically.
# apt-get waits for another installation that holds the package manager's lock, for up to
# five minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
apt_get=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300)

deb=$(bash scripts/package.sh | tail -n 1)

kept=$(mktemp -d "${TMPDIR:-/tmp}/fine-color-kept.XXXXXX")
kept_deb=""
kept_mark=""
if [ "$(dpkg-query -W -f='${db:Status-Status}' fine-color 2>/dev/null)" = installed ]; then
  kept_version=$(dpkg-query -W -f='${Version}' fine-color)
  kept_mark=$(apt-mark showauto fine-color | grep -qx fine-color && echo auto || echo manual)
  (cd "$kept" && "${as_root[@]}" dpkg-repack fine-color >/dev/null)
  kept_deb=$(ls "$kept"/fine-color_*.deb)
  echo "test-package: fine-color $kept_version is installed; kept as $kept_deb to put back"
fi

# Puts the machine back as it was: the package test's fine-color goes, and the one that was
# there before, if any, comes back.
restore() {
  local status=$?
  "${apt_get[@]}" remove -y -q fine-color </dev/null >/dev/null
  if [ -n "$kept_deb" ]; then
    "${apt_get[@]}" install -y -q --allow-downgrades "$kept_deb" </dev/null >/dev/null
    "${as_root[@]}" apt-mark "$kept_mark" fine-color >/dev/null
    local now
    now=$(dpkg-query -W -f='${Version}' fine-color)
    if [ "$now" != "$kept_version" ]; then
      echo "test-package: fine-color $now is installed, not $kept_version as before" >&2
      status=1
    fi
    echo "test-package: removed, and fine-color $now is installed again as before"
  else
    echo "test-package: removed"
  fi
  rm -rf "$kept"
  exit "$status"
}
trap restore EXIT

echo "test-package: installing $deb"
"${apt_get[@]}" install -y -q --allow-downgrades "./$deb" </dev/null >/dev/null

version=$(/usr/bin/fine-color --version)
[ "$version" = "fine-color 1.00" ] || { echo "test-package: --version says '$version'" >&2; exit 1; }
echo "test-package: $version"
# The project has no homepage, so the package links to none.
homepage=$(dpkg-query -W -f='${Homepage}' fine-color)
[ -z "$homepage" ] || { echo "test-package: the package links to '$homepage'" >&2; exit 1; }
desktop-file-validate /usr/share/applications/org.example.FineColor.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.example.FineColor.metainfo.xml >/dev/null
FINE_COLOR_BINARY=/usr/bin/fine-color build/release/forms/qt/tests/fine-color-e2e-test
for session in wayland-only mixed; do
  FINE_COLOR_BINARY=/usr/bin/fine-color build/release/forms/qt/tests/wayland/fine-color-wayland-test "$session"
done
