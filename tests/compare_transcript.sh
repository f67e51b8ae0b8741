#!/bin/sh
# Runs a scenario through the simulator and compares its transcript with the
# stored one; prints the difference when they disagree.
set -u
sim=$1 scenario=$2 expected=$3
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$sim" "$scenario" >"$actual" || { echo "kestrine-sim failed on $scenario"; exit 1; }
diff -u "$expected" "$actual"
