#!/bin/sh
# Fuzzes one target of tests/fuzz for a while:
#   scripts/fuzz.sh TARGET SECONDS    (TARGET: a file name of tests/fuzz without .cpp)
#   scripts/fuzz.sh                   lists the targets
# Builds the fuzz tree if needed. New inputs go to build/fuzz/fuzz-corpus/TARGET;
# a crash leaves its input in build/fuzz/crashes/ and the exit status non-zero.
# Keep a fixed crash's input in tests/fuzz/regressions/TARGET/: every run and
# the smoke test replay those folders.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ]; then
    echo "usage: scripts/fuzz.sh TARGET SECONDS; targets:"
    for f in "$top"/tests/fuzz/*.cpp; do basename "$f" .cpp; done
    exit 2
fi
target=$1
seconds=${2:-60}
[ -f "$top/tests/fuzz/$target.cpp" ] || { echo "no fuzz target $target" >&2; exit 2; }
"$top/scripts/setup.sh" native
"$top/scripts/build.sh" fuzz >/dev/null
work="$top/build/fuzz/fuzz-corpus/$target"
mkdir -p "$work" "$top/build/fuzz/crashes" "$top/tests/fuzz/corpus/$target" "$top/tests/fuzz/regressions/$target"
exec "$top/build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -artifact_prefix="$top/build/fuzz/crashes/$target-" \
    "$work" "$top/tests/fuzz/corpus/$target" "$top/tests/fuzz/regressions/$target"
