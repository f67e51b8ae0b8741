#!/bin/sh
# Runs a Windows program of this build under 32-bit Wine, headless, in a Wine
# prefix of its own inside the build tree; the prefix is made on first use.
set -e
here=$(pwd)
build=${KESTRINE_BUILD_DIR:-}
if [ -z "$build" ]; then
    # CTest runs from the build tree (or below it): find its top.
    build=$here
    while [ "$build" != / ] && [ ! -f "$build/CMakeCache.txt" ]; do build=$(dirname "$build"); done
    [ -f "$build/CMakeCache.txt" ] || build=$here
fi
export WINEPREFIX="$build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=${KESTRINE_DISPLAY:-}
if [ ! -f "$WINEPREFIX/.kestrine-ready" ]; then
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.kestrine-ready" ]; then
            wineboot -i >/dev/null 2>&1 || true
            # Real windows and messages, no display.
            wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
            wineserver -w
            touch "$WINEPREFIX/.kestrine-ready"
        fi
    ) 9>"$build/wineprefix.lock"
fi
exec wine "$@"
