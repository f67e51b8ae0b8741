#!/usr/bin/env python3
"""Checks every #include "..." of src/, sim/, tests/, bench/ and tools/ against
the allowed include edges listed in docs/design-notes.md (the block under
"## Include layers": one line per folder, `FOLDER: WHAT IT MAY INCLUDE ...`,
each entry a folder or a single file of the repository, or `generated` for
the build's generated headers). A file belongs to the longest folder of the
list that holds it and may always include its own folder. Prints every edge
the list does not name and exits 1 if there is any.

usage: scripts/check_includes.py [REPOSITORY]"""
import os
import re
import sys

top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
SEARCHED = ["src", "sim", "tests", "bench", "tools"]
# Where the builds look for an include, after the including file's own folder.
INCLUDE_ROOTS = ["sim", "src", "tests", "bench", ""]
GENERATED = {"kestrine_version.h"}


def read_layers():
    text = open(os.path.join(top, "docs", "design-notes.md"), encoding="utf-8").read()
    section = re.search(r"^## Include layers\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    block = re.search(r"^```\n(.*?)^```", section.group(1), re.S | re.M) if section else None
    if not block:
        sys.exit("docs/design-notes.md: no ``` block under '## Include layers'")
    layers = {}
    for line in block.group(1).splitlines():
        if not line.strip():
            continue
        folder, _, allowed = line.partition(":")
        layers[folder.strip()] = allowed.split()
    return layers


def resolve(including, name):
    """The repository path an include names, or `generated`, or None."""
    if name in GENERATED:
        return "generated"
    for root in [os.path.dirname(including)] + INCLUDE_ROOTS:
        candidate = os.path.normpath(os.path.join(root, name))
        if os.path.isfile(os.path.join(top, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def within(path, entry):
    return path == entry or path.startswith(entry.rstrip("/") + "/")


def main():
    layers = read_layers()
    bad = []
    for searched in SEARCHED:
        for root, _, files in os.walk(os.path.join(top, searched)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(root, name), top).replace(os.sep, "/")
                owners = [folder for folder in layers if within(path, folder)]
                if not owners:
                    bad.append(f"{path}: in no folder of the list")
                    continue
                owner = max(owners, key=len)
                allowed = [owner] + layers[owner]
                for number, line in enumerate(open(os.path.join(top, path), encoding="utf-8"), 1):
                    found = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if not found:
                        continue
                    target = resolve(path, found.group(1))
                    if target is None:
                        bad.append(f"{path}:{number}: {found.group(1)} names no file of the repository")
                    elif not any(within(target, entry) for entry in allowed):
                        bad.append(f"{path}:{number}: {owner} may not include {target}")
    for line in bad:
        print(line)
    if bad:
        print(f"{len(bad)} include edges the list in docs/design-notes.md does not allow")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
