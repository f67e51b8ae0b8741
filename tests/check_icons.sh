#!/bin/sh
# Fails when the committed icons are not what their pixel maps make: it
# regenerates every icon into a temporary folder and compares byte for byte.
# Also fails on an icon without a map, and on an icon the resource script
# names that does not exist.
#   check_icons.sh RESOURCES_FOLDER
set -u
resources=${1:?usage: check_icons.sh RESOURCES_FOLDER}
python=${PYTHON:-python3}
command -v "$python" >/dev/null 2>&1 || { echo "no $python"; exit 77; }

out=$(mktemp -d) || exit 1
trap 'rm -rf "$out"' EXIT
"$python" "$resources/make_icons.py" --out "$out" || { echo "make_icons.py failed"; exit 1; }

status=0
for made in "$out"/*.ico; do
    name=$(basename "$made")
    if [ ! -f "$resources/icons/$name" ]; then
        echo "icons/$name is not committed; run make_icons.py"
        status=1
    elif ! cmp -s "$made" "$resources/icons/$name"; then
        echo "icons/$name is out of date with its map; run make_icons.py"
        status=1
    fi
done
for committed in "$resources"/icons/*.ico; do
    [ -e "$committed" ] || continue
    name=$(basename "$committed" .ico)
    [ -f "$resources/icons/$name.txt" ] || { echo "icons/$name.ico has no pixel map"; status=1; }
done
for named in $(sed -n 's/^[A-Z_0-9]*[[:space:]]*ICON[[:space:]]*"\([^"]*\)".*/\1/p' "$resources/kestrine.rc"); do
    [ -f "$resources/$named" ] || { echo "kestrine.rc names $named, which does not exist"; status=1; }
done
count=$(ls "$out"/*.ico | wc -l)
[ $status -eq 0 ] && echo "all $count icons are up to date"
exit $status
