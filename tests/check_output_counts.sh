#!/bin/sh
# Runs a scenario (on real time, so not compared line by line) and checks
# that each output was reached as often as expected.
#   check_output_counts.sh COUNT COMMAND...
set -u
expected=$1
shift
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
