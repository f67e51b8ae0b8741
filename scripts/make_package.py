#!/usr/bin/env python3
"""Writes dist/kestrine-<version>.zip from a built Windows tree: the version
from its generated header, the DLL, every shipped language pack of langpack/
(the template, which only lists the texts, stays out), packaging/README.txt,
CHANGELOG.md and LICENSE. Prints the archive's path.

usage: scripts/make_package.py REPOSITORY WINDOWS_BUILD_TREE [OUT_FOLDER]
(OUT_FOLDER defaults to REPOSITORY/dist)"""
import glob
import os
import re
import sys
import zipfile


def version_of(build):
    header = open(os.path.join(build, "generated", "kestrine_version.h"), encoding="utf-8").read()
    return re.search(r'#define KESTRINE_VERSION_TEXT "([0-9.]+)"', header).group(1)


def contents(top, build):
    """(path in the archive, path on disk), in the order they are written."""
    files = [("kestrineW.dll", os.path.join(build, "kestrineW.dll"))]
    for pack in sorted(glob.glob(os.path.join(top, "langpack", "kestrine-*.txt"))):
        if os.path.basename(pack) != "kestrine-template.txt":
            files.append(("langpack/" + os.path.basename(pack), pack))
    files += [("README.txt", os.path.join(top, "packaging", "README.txt")),
              ("CHANGELOG.md", os.path.join(top, "CHANGELOG.md")),
              ("LICENSE.txt", os.path.join(top, "LICENSE"))]
    return files


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    top, build = sys.argv[1], sys.argv[2]
    version = version_of(build)
    folder = "kestrine-" + version
    out = os.path.join(sys.argv[3] if len(sys.argv) == 4 else os.path.join(top, "dist"), folder + ".zip")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    # A fixed date for every entry: the same tree gives the same archive.
    with zipfile.ZipFile(out + ".part", "w", zipfile.ZIP_DEFLATED) as archive:
        for name, path in contents(top, build):
            info = zipfile.ZipInfo(folder + "/" + name, date_time=(2027, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, "rb") as source:
                archive.writestr(info, source.read())
    os.replace(out + ".part", out)
    print(out)


if __name__ == "__main__":
    main()
