#!/bin/sh
# Runs the demo scenario in the simulated host and prints its transcript.
# Extra arguments go to kestrine-sim (for example --json).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" native
"$top/scripts/build.sh" native >/dev/null
exec "$top/build/native/kestrine-sim" "$@" "$top/examples/demo.scenario"
