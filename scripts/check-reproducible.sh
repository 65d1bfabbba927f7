#!/usr/bin/env bash
# Checks that the Debian package is reproducible: builds it from the same commit in two build
# folders, build/release and build/release-again, and compares the two byte for byte. The
# second folder starts from another umask, time zone and locale, which the packaging must not
# see. On a difference it shows what differs, with diffoscope where it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

first=$(bash scripts/package.sh | tail -n 1)
second=$(umask 077 && TZ=Pacific/Kiritimati LC_ALL=C bash scripts/package.sh build/release-again |
  tail -n 1)

# The members of the data archive in sorted order, so no file system's order can leak in.
if ! dpkg-deb --fsys-tarfile "$first" | tar -t | LC_ALL=C sort -c; then
  echo "reproducible: the files of $first are not in sorted order" >&2
  exit 1
fi

if cmp -s "$first" "$second"; then
  echo "reproducible: $first and $second are the same: $(sha256sum <"$first" | cut -d' ' -f1)"
  exit 0
fi
echo "reproducible: $first and $second differ" >&2
if command -v diffoscope >/dev/null; then
  diffoscope --no-progress "$first" "$second" >&2 || true
else
  diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$second") >&2 || true
  cmp -l "$first" "$second" | head -n 20 >&2 || true
fi
exit 1
