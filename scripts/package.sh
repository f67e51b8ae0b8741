#!/bin/sh
# Builds the release archive dist/kestrine-<version>.zip: the DLL as a user
# installs it, the language packs, a short readme for the user, the changelog
# and the licence. The version is the project's one version, as the Windows
# build generated it. Builds the Windows tree first when it is missing.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" all
[ -f "$top/build/windows/kestrineW.dll" ] || "$top/scripts/build.sh" windows >/dev/null
python3 "$top/scripts/make_package.py" "$top" "$top/build/windows"
