#!/bin/sh
# Runs the message-loop benchmark of the real DLL under Wine: the longest
# gap of a 10 ms timer while 20 000 contacts change at once, with the
# recent-changes window closed and open, and the ratio with its target.
#   scripts/bench_message_loop.sh
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" all
"$top/scripts/build.sh" windows >/dev/null
build="$top/build/windows"
# From the build tree, so the Wine prefix is the tests' own there.
cd "$build"
KESTRINE_BUILD_DIR="$build" "$top/cmake/wine-run.sh" "$build/kestrine_message_loop_bench.exe" "$build/kestrineW.dll"
