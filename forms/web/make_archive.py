"""Packs the files of a folder, in sorted order, into a zip archive that depends on nothing but
their names and bytes: each member has the mode 644 and the time given in seconds since 1970,
read as UTC, and no other attribute.

Usage: python3 make_archive.py ARCHIVE FOLDER SECONDS
"""

import os
import sys
import time
import zipfile


def main(archive, folder, seconds):
    stamp = time.gmtime(int(seconds))[:6]
    names = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
    with zipfile.ZipFile(archive + ".part", "w") as out:
        for name in names:
            member = zipfile.ZipInfo(name, date_time=max(stamp, (1980, 1, 1, 0, 0, 0)))
            member.compress_type = zipfile.ZIP_DEFLATED
            member.create_system = 3  # Unix, so that the mode below is read.
            member.external_attr = 0o100644 << 16
            with open(os.path.join(folder, name), "rb") as f:
                out.writestr(member, f.read(), compresslevel=9)
    os.replace(archive + ".part", archive)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1])
    main(*sys.argv[1:])
