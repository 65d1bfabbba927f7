#!/usr/bin/env bash
# Sets up the machine, builds the Debian package and installs it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
deb=$(bash scripts/package.sh | tail -n 1)
if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y \
  "./$deb" </dev/null
