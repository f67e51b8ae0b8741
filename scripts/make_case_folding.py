#!/usr/bin/env python3
"""Makes the search's case-folding table from Unicode's own data.

Reads CaseFolding.txt (Debian's unicode-data package has it, the default
path below) and writes src/recent_changes/case_folding_table.cpp: the simple
foldings (status C and S), so a folded letter is always one code point, in a
two-stage table over every plane. Full foldings (status F, "ß" to "ss") change
the length of a text and are left out: the search compares letter by letter.

    scripts/make_case_folding.py [--data CaseFolding.txt] [OUT.cpp]
    scripts/make_case_folding.py --check COMMITTED.cpp   (fails when it differs)
"""

import argparse
import re
import sys

DEFAULT_DATA = "/usr/share/unicode/CaseFolding.txt"
BLOCK_BITS = 7
BLOCK = 1 << BLOCK_BITS
CODE_POINTS = 0x110000


def read_foldings(path):
    version = None
    foldings = {}
    with open(path, encoding="utf-8") as data:
        for line in data:
            if version is None:
                found = re.match(r"#\s*CaseFolding-(\d+\.\d+\.\d+)\.txt", line)
                if found:
                    version = found.group(1)
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            code, status, mapping = [part.strip() for part in line.split(";")[:3]]
            if status not in ("C", "S"):
                continue
            foldings[int(code, 16)] = int(mapping, 16)
    if version is None:
        raise SystemExit(f"{path}: no 'CaseFolding-X.Y.Z.txt' line names the Unicode version")
    return version, foldings


def make_table(version, foldings):
    blocks = [[0] * BLOCK]  # block 0: no code point of it folds
    index = []
    known = {tuple(blocks[0]): 0}
    for first in range(0, CODE_POINTS, BLOCK):
        deltas = tuple(foldings.get(c, c) - c for c in range(first, first + BLOCK))
        if deltas not in known:
            known[deltas] = len(blocks)
            blocks.append(list(deltas))
        index.append(known[deltas])
    if len(blocks) > 256:
        raise SystemExit("more than 256 distinct blocks: the index no longer fits a byte")

    out = []
    out.append("// Unicode's simple case folding for the recent-changes search, made by")
    out.append("// scripts/make_case_folding.py from CaseFolding.txt: do not edit, run the")
    out.append("// script (a test fails when this file is not what it makes).")
    out.append('#include "recent_changes/case_folding.h"')
    out.append("")
    out.append(f'const char CASE_FOLDING_UNICODE_VERSION[] = "{version}";')
    out.append("")
    out.append(f"const uint8_t caseFoldingIndex[{len(index)}] = {{")
    for at in range(0, len(index), 24):
        out.append("    " + ", ".join(str(n) for n in index[at:at + 24]) + ",")
    out.append("};")
    out.append("")
    out.append(f"const int32_t caseFoldingDeltas[{len(blocks)}][CASE_FOLDING_BLOCK] = {{")
    for block in blocks:
        out.append("    {")
        for at in range(0, BLOCK, 16):
            out.append("        " + ", ".join(str(n) for n in block[at:at + 16]) + ",")
        out.append("    },")
    out.append("};")
    out.append("")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", default=DEFAULT_DATA)
    parser.add_argument("--check", metavar="COMMITTED")
    parser.add_argument("out", nargs="?")
    args = parser.parse_args()
    text = make_table(*read_foldings(args.data))
    if args.check:
        with open(args.check, encoding="utf-8") as committed:
            if committed.read() != text:
                print(f"{args.check} is not what {args.data} makes: run scripts/make_case_folding.py {args.check}")
                return 1
        print("the case-folding table is up to date")
        return 0
    if args.out:
        with open(args.out, "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
