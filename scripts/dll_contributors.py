#!/usr/bin/env python3
"""Sums a GNU ld link map by where the bytes came from: each of Kestrine's own
object files, and each runtime library as a whole, largest first.

    scripts/dll_contributors.py MAP [COUNT]
"""
import collections
import os
import re
import sys

# An input section line: " .text  0x64401000  0x1c4 path/lib.a(member.o)";
# a long section name stands on its own line and the rest follows on the next.
SECTION = re.compile(r"^ (\.\S+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")
OUTPUT_SECTION = re.compile(r"^(\.\S+)\s")
KEPT = {".text", ".data", ".rdata", ".bss", ".eh_frame", ".pdata", ".xdata", ".CRT", ".tls", ".idata", ".rsrc",
        ".edata", ".reloc"}


NAMES = {"dll stuff": "import tables (made by the linker)", "kestrine.rc.res": "resources (kestrine.rc)"}


def origin(path):
    """Kestrine's own objects by their file; runtime libraries as one line each."""
    member = re.match(r"(.*)\((.*)\)$", path)
    library = os.path.basename(member.group(1)) if member else os.path.basename(path)
    if member and library.startswith("libkestrine"):
        return member.group(2).replace(".cpp.obj", ".cpp")
    if not member and library.endswith(".cpp.obj"):  # the DLL's own sources
        return library.replace(".cpp.obj", ".cpp")
    return NAMES.get(library, library)


def contributors(map_path):
    sizes = collections.Counter()
    output = None
    pending = None
    with open(map_path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            head = OUTPUT_SECTION.match(line)
            if head:
                output = head.group(1)
                continue
            if output not in KEPT:
                continue
            if pending is None and re.match(r"^ \.\S+$", line.rstrip()):
                pending = line.strip()
                continue
            found = SECTION.match(line.rstrip())
            pending = None
            if not found or found.group(3).startswith("*"):
                continue
            size = int(found.group(2), 16)
            if size and output != ".bss":
                sizes[origin(found.group(3))] += size
    return sizes


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    sizes = contributors(sys.argv[1])
    own = sum(size for name, size in sizes.items() if name.endswith(".cpp"))
    libraries = sorted(((size, name) for name, size in sizes.items() if not name.endswith(".cpp")), reverse=True)
    print(f"  Kestrine's own code and data: {own} bytes")
    for size, name in libraries[:count]:
        print(f"  {name}: {size} bytes")
    objects = sorted(((size, name) for name, size in sizes.items() if name.endswith(".cpp")), reverse=True)
    print("  largest of Kestrine's own: " + ", ".join(f"{name} {size}" for size, name in objects[:5]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
