#!/bin/sh
# Counts the instructions of benchmark figure 1's loop (20 000 writes of a
# setting no type watches) under callgrind, once with the plug-in's handler on
# the setting-changed event and once without it, and prints the ratio with its
# target. Unlike the timed ratio, the count is the same on every run.
#   scripts/bench_instructions.sh [BUILD-FOLDER]    (default: build/release)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
limit=1.01

command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 2; }
# Figures come from an optimised build.
cmake -S "$top" -B "$build" -G Ninja -DKESTRINE_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target kestrine_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Only the loop's function and what it calls are counted, not the set-up.
count() {
    valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" --collect-atstart=no \
        --toggle-collect='*countedUnwatchedWrites*' "$build/kestrine_bench" --count-unwatched-writes="$1" \
        >"$work/$1.log" 2>&1 || { cat "$work/$1.log" >&2; exit 1; }
    sed -n 's/^summary: //p' "$work/$1.out"
}
with=$(count with)
without=$(count without)
awk -v with="$with" -v without="$without" -v limit="$limit" 'BEGIN {
    ratio = with / without
    printf "%-62s %8.4f  (held to <= %.2f)  %s\n", "1. unwatched write, instructions with / without the handler",
        ratio, limit, ratio <= limit ? "ok" : "OVER"
    printf "   (%d and %d instructions for 20000 writes: %.1f more per write)\n", with, without, (with - without) / 20000
}'
