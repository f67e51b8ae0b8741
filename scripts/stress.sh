#!/bin/sh
# Storm rounds under ThreadSanitizer and under AddressSanitizer with leak
# checking: 16 writer threads write watched and unwatched settings of 1 000
# contacts while the host's main thread reloads options (the calm rules' too)
# and opens menus and the recent-changes window, and pre-shutdown comes at a
# random moment, then unload (tests/stress/).
#   scripts/stress.sh [ROUNDS]    (default 1000 in each tree)
# KESTRINE_STRESS_SEED sets the first round's seed (default: a fresh one); a
# failed round prints the command that replays it. KESTRINE_ASAN_BUILD and
# KESTRINE_TSAN_BUILD name other build folders to use instead of build/asan
# and build/tsan, which are otherwise built as scripts/build.sh builds them.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-1000}
seed=${KESTRINE_STRESS_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}

"$top/scripts/setup.sh" native
tree() {
    kind=$1 folder=$2
    if [ -n "$folder" ]; then
        cmake --build "$folder" --target kestrine_storm >/dev/null
        echo "$folder"
    else
        "$top/scripts/build.sh" "$kind" >/dev/null
        echo "$top/build/$kind"
    fi
}
asan=$(tree asan "${KESTRINE_ASAN_BUILD:-}")
tsan=$(tree tsan "${KESTRINE_TSAN_BUILD:-}")

# Any report ends the run: UBSan's would otherwise only be printed.
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 TSAN_OPTIONS=halt_on_error=1
status=0
echo "== AddressSanitizer, leak checking: $rounds rounds from seed $seed"
"$asan/kestrine_storm" --rounds "$rounds" --seed "$seed" || { echo "AddressSanitizer rounds FAILED (exit $?)"; status=1; }
echo "== ThreadSanitizer: $rounds rounds from seed $seed"
# TSan needs the address-space layout it was built for.
setarch "$(uname -m)" -R "$tsan/kestrine_storm" --rounds "$rounds" --seed "$seed" ||
    { echo "ThreadSanitizer rounds FAILED (exit $?)"; status=1; }
[ "$status" -eq 0 ] && echo "stress: $rounds rounds in each tree, none failed"
exit "$status"
