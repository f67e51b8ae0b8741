#!/bin/sh
# Fails when the committed language-pack template is not what the code and
# the dialogs would make now.
set -u
sim=$1 committed=$2
command -v python3 >/dev/null 2>&1 || { echo "no python3"; exit 77; }
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
python3 "$(dirname "$0")/../scripts/make_langpack.py" "$sim" "$fresh" || exit 1
if ! diff -u "$committed" "$fresh"; then
    echo "langpack/kestrine-template.txt is out of date: run scripts/make_langpack.py build/native/kestrine-sim langpack/kestrine-template.txt"
    exit 1
fi
echo "the language-pack template is up to date"
