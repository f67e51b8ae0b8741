#!/bin/sh
# Fails when a function of the plug-in holds a static made at its first use
# (the compiler's "guard variable" for it): the Windows build compiles without
# thread-safe statics, so such a static first used on two threads at once
# would be made twice. Make it at namespace scope, as the library loads.
#   tests/check_local_statics.sh NM LIBRARY...
set -u
nm=$1
shift
command -v "$nm" >/dev/null 2>&1 || { echo "no $nm"; exit 77; }
found=$("$nm" -C "$@" 2>/dev/null | grep "guard variable for" | grep -v " U ")
if [ -n "$found" ]; then
    echo "statics made at their first use:"
    printf '%s\n' "$found"
    exit 1
fi
echo "no static is made at its first use"
