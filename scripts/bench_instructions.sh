#!/bin/sh
# The benchmarks' instruction figures, counted by callgrind in the counting
# modes of kestrine_bench (the same on every run, unlike a timing):
#   1. the handler's own instructions per write of a setting no type watches,
#      for a name sharing no first letter with a watched one and for one that
#      does (the function onSettingChanged and what it calls);
#   2. a watched write with 500 000 calls queued against one with 200, the
#      whole write and the queue's own functions;
#   3. a connect storm's instructions per contact, and the queue's own
#      functions per queued examination at N=1000 and N=100000.
#   scripts/bench_instructions.sh [BUILD-FOLDER]           builds build/release first
#   scripts/bench_instructions.sh --counts-only PROGRAM    counts a built kestrine_bench
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --counts-only ]; then
    program=$2
else
    build=${1:-$top/build/release}
    # Figures come from an optimised build.
    cmake -S "$top" -B "$build" -G Ninja -DKESTRINE_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target kestrine_bench >/dev/null
    program=$build/kestrine_bench
fi
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The queue's own functions, by name: the queue, its records, its chunks and
# contact table, and the worker's loop (not the host's list functions).
queue='DelayedCallQueue|QueuedCall|compareCalls|compareListItems|callBefore|runQueueWorker|ContactTable|Chunk>|vector<SortedList'

# count NAME MODE TOGGLE...: runs one counting mode, collecting only inside the
# named functions; leaves the whole count in $work/NAME.total and the
# queue's own in $work/NAME.queue.
count() {
    name=$1 mode=$2
    shift 2
    toggles=
    for t in "$@"; do toggles="$toggles --toggle-collect=$t"; done
    # shellcheck disable=SC2086
    valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" --collect-atstart=no $toggles \
        "$program" "$mode" >"$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; exit 1; }
    sed -n 's/^summary: //p' "$work/$name.out" >"$work/$name.total"
    callgrind_annotate --threshold=100 --inclusive=no "$work/$name.out" 2>/dev/null |
        awk -v pattern="$queue" '$0 ~ pattern { gsub(",", "", $1); sum += $1 } END { print sum + 0 }' >"$work/$name.queue"
}
total() { cat "$work/$1.total"; }
queued() { cat "$work/$1.queue"; }

# Each writing mode runs its counted loop of 20000 writes twice.
writes=20000
count unwatched --count-writes-of=IdleTS '*onSettingChanged*'
count sharing --count-writes-of=MyHandle '*onSettingChanged*'
count write200 --count-watched-writes=200 '*countedWatchedWrites*'
count write500k --count-watched-writes=500000 '*countedWatchedWrites*'
count storm1000 --count-storm=1000 '*countedStorm*' '*runQueueWorker*'
count storm100k --count-storm=100000 '*countedStorm*' '*runQueueWorker*'

awk -v unwatched="$(total unwatched)" -v sharing="$(total sharing)" \
    -v w200="$(total write200)" -v w500k="$(total write500k)" -v q200="$(queued write200)" -v q500k="$(queued write500k)" \
    -v s1k="$(total storm1000)" -v s100k="$(total storm100k)" -v qs1k="$(queued storm1000)" -v qs100k="$(queued storm100k)" \
    -v writes="$writes" 'function figure(what, value, comparison, limit, ok) {
        printf "%-62s %8.3f  (held to %s %.2f)  %s\n", what, value, comparison, limit, ok ? "ok" : "OVER"
    }
    BEGIN {
        # Two loops of each mode were counted; per write is per counted write.
        u = unwatched / (2 * writes); s = sharing / (2 * writes)
        figure("1. handler instructions per unwatched write (IdleTS)", u, "<=", 20, u <= 20)
        figure("   handler instructions per write sharing a first letter", s, "<=", 40, s <= 40)
        r = w500k / w200
        figure("2. watched write instructions, 500000 / 200 queued", r, "<=", 1.2, r <= 1.2)
        printf "   (per write: %.0f with 200 queued, %.0f with 500000; the queue'"'"'s own %.0f and %.0f)\n",
            w200 / (2 * writes), w500k / (2 * writes), q200 / (2 * writes), q500k / (2 * writes)
        e1k = qs1k / (5 * 1000); e100k = qs100k / (5 * 100000); q = e100k / e1k
        figure("3. queue instructions per examination, N=100000 / N=1000", q, "<=", 1.5, q <= 1.5)
        printf "   (per examination: %.0f at N=1000, %.0f at N=100000)\n", e1k, e100k
        printf "   connect storm instructions per contact: %.0f at N=1000, %.0f at N=100000\n", s1k / 1000, s100k / 100000
    }'
