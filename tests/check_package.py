#!/usr/bin/env python3
"""Builds the release archive into a folder of its own and checks it: every
entry under kestrine-<version>/, exactly the DLL, the shipped language packs,
the readme, the changelog and the licence, the DLL the one the build made,
and the DLL's version resource saying the project's version.

usage: tests/check_package.py REPOSITORY WINDOWS_BUILD_TREE"""
import glob
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

FIXED_FILE_INFO = struct.pack("<I", 0xFEEF04BD)  # VS_FIXEDFILEINFO's signature


def version_resource(dll):
    """The file version of VS_FIXEDFILEINFO and the "FileVersion" string."""
    signature = dll.find(FIXED_FILE_INFO)
    if signature < 0:
        return None, None
    ms, ls = struct.unpack_from("<II", dll, signature + 8)
    fixed = "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    key = "FileVersion".encode("utf-16-le") + b"\0\0"
    at = dll.find(key, signature)
    if at < 0:
        return fixed, None
    at += len(key)
    at += (-at) % 4  # the value starts on a 32-bit boundary
    end = dll.find(b"\0\0", at)
    while end >= 0 and (end - at) % 2:
        end = dll.find(b"\0\0", end + 1)
    return fixed, dll[at:end].decode("utf-16-le")


def main():
    top, build = sys.argv[1], sys.argv[2]
    problems = []
    with tempfile.TemporaryDirectory() as out:
        made = subprocess.run([sys.executable, os.path.join(top, "scripts", "make_package.py"), top, build, out],
                              check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
        header = open(os.path.join(build, "generated", "kestrine_version.h"), encoding="utf-8").read()
        version = header.split('KESTRINE_VERSION_TEXT "')[1].split('"')[0]
        folder = "kestrine-" + version
        if os.path.basename(made) != folder + ".zip":
            problems.append("the archive is %s, not %s.zip" % (os.path.basename(made), folder))
        packs = sorted("langpack/" + os.path.basename(p) for p in glob.glob(os.path.join(top, "langpack", "kestrine-*.txt"))
                       if not p.endswith("kestrine-template.txt"))
        wanted = sorted(["kestrineW.dll", "README.txt", "CHANGELOG.md", "LICENSE.txt"] + packs)
        with zipfile.ZipFile(made) as archive:
            if archive.testzip() is not None:
                problems.append("the archive is damaged")
            names = archive.namelist()
            outside = [n for n in names if not n.startswith(folder + "/")]
            if outside:
                problems.append("entries outside %s/: %s" % (folder, outside))
            found = sorted(n[len(folder) + 1:] for n in names if n.startswith(folder + "/"))
            if found != wanted:
                problems.append("entries %s, wanted %s" % (found, wanted))
            dll = archive.read(folder + "/kestrineW.dll") if folder + "/kestrineW.dll" in names else b""
            if dll != open(os.path.join(build, "kestrineW.dll"), "rb").read():
                problems.append("the DLL is not the one the build made")
            fixed, text = version_resource(dll)
            if fixed != version or text != version:
                problems.append("the DLL's version resource says %s / %s, not %s" % (fixed, text, version))
            for name in found:
                if name.endswith((".txt", ".md")) and not archive.read(folder + "/" + name).strip():
                    problems.append(name + " is empty")
    for problem in problems:
        print(problem)
    if not problems:
        print("%s holds what a release holds" % (folder + ".zip"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
