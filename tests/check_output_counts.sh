#!/bin/sh
# Runs a scenario (on real time, so not compared line by line) and checks
# that each output was reached as often as expected.
#   check_output_counts.sh [--second-run] COUNT COMMAND...
# With --second-run the command runs twice and the second transcript is the
# one checked: a run that read what the first one left (its log file) would
# count more.
set -u
runs=1
if [ "${1:-}" = --second-run ]; then
    runs=2
    shift
fi
expected=$1
shift
while [ "$runs" -gt 1 ]; do
    "$@" >/dev/null || { echo "the first run failed"; exit 1; }
    runs=$((runs - 1))
done
transcript=$("$@") || { echo "the scenario failed"; exit 1; }
status=0
for kind in history-event log-line popup sound-played speech; do
    count=$(printf '%s\n' "$transcript" | awk -v k="$kind" '$2 == k' | wc -l)
    if [ "$count" -ne "$expected" ]; then
        echo "$kind: $count, expected $expected"
        status=1
    fi
done
printf '%s\n' "$transcript" | grep -q "end live-blocks=0" || { echo "memory blocks left over"; status=1; }
[ $status -eq 0 ] && echo "every output reached $expected times"
exit $status
