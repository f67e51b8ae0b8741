#!/bin/sh
# Runs every test: the include layers, native unit tests and example transcripts, the same unit
# tests under AddressSanitizer and ThreadSanitizer, a short run of every fuzz
# target, and the Windows build's tests (DLL interface, unit and integration
# tests) under 32-bit Wine.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
"$top/scripts/setup.sh" all
echo "== include layers"
python3 "$top/scripts/check_includes.py" "$top"
for kind in native asan tsan fuzz windows; do
    echo "== $kind build"
    "$top/scripts/build.sh" "$kind" >/dev/null
done
for kind in native asan tsan fuzz windows; do
    echo "== $kind tests"
    # TSan needs the address-space layout it was built for.
    if [ "$kind" = tsan ]; then runner="setarch $(uname -m) -R"; else runner=""; fi
    (cd "$top/build/$kind" && $runner ctest --output-on-failure -j "$jobs")
done
