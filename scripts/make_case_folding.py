#!/usr/bin/env python3
"""Makes the search's case-folding table from Unicode's own data.

Reads CaseFolding.txt (Debian's unicode-data package has it, the default
path below) and writes src/recent_changes/case_folding_table.cpp: the simple
foldings (status C and S), so a folded letter is always one code point, as
runs of code points that fold by the same distance, every one or every other
code point (a capital and its small letter often alternate): some 200 runs
in place of a table over every plane. Full foldings (status F, "ß" to "ss") change
the length of a text and are left out: the search compares letter by letter.

    scripts/make_case_folding.py [--data CaseFolding.txt] [OUT.cpp]
    scripts/make_case_folding.py --check COMMITTED.cpp   (fails when it differs)
"""

import argparse
import re
import sys

DEFAULT_DATA = "/usr/share/unicode/CaseFolding.txt"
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


def make_runs(foldings):
    """(first, count, delta, stride) for every run: `count` code points from
    `first`, `stride` apart (1 or 2), each folding to itself plus `delta`."""
    runs = []
    for code in sorted(foldings):
        delta = foldings[code] - code
        if runs:
            first, count, run_delta, stride = runs[-1]
            if run_delta == delta and count < 255:
                if count == 1 and code - first in (1, 2):
                    runs[-1] = (first, 2, delta, code - first)
                    continue
                if count > 1 and code - (first + (count - 1) * stride) == stride:
                    runs[-1] = (first, count + 1, delta, stride)
                    continue
        runs.append((code, 1, delta, 1))
    return runs


def make_table(version, foldings):
    runs = make_runs(foldings)
    out = []
    out.append("// Unicode's simple case folding for the recent-changes search, made by")
    out.append("// scripts/make_case_folding.py from CaseFolding.txt: do not edit, run the")
    out.append("// script (a test fails when this file is not what it makes).")
    out.append('#include "recent_changes/case_folding.h"')
    out.append("")
    out.append(f'const char CASE_FOLDING_UNICODE_VERSION[] = "{version}";')
    out.append("")
    out.append("// first, delta, count, stride")
    out.append(f"const CaseFoldingRun caseFoldingRuns[{len(runs)}] = {{")
    for first, count, delta, stride in runs:
        out.append(f"    {{0x{first:04X}, {delta}, {count}, {stride}}},")
    out.append("};")
    out.append(f"const unsigned caseFoldingRunCount = {len(runs)};")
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
