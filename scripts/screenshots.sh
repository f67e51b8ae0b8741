#!/bin/sh
# Renders options pages, the recent-changes window and the main menu's pause
# popup under Wine with a virtual X display, into docs/screenshots/*.png.
# Each NAME is a tracked type's description (its General, Notifications,
# popup and Speak pages), the title of another options page, "Recent
# changes" (the window) or "Pause menu" (the popup, as found and while a
# pause runs). By default: every page of Status (a General page without
# removals), those of X-Status Message (with them), the calm notifications
# page, the window and the pause menu; these are the pictures of README and
# docs/user-guide.md.
#   scripts/screenshots.sh [NAME...]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "Status" "X-Status Message" "Calm notifications" "Recent changes" "Pause menu"
"$top/scripts/setup.sh" all
"$top/scripts/build.sh" windows >/dev/null
build="$top/build/windows"
shots=$(mktemp -d)
trap 'rm -rf "$shots"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT

# A display of our own, and a Wine prefix that draws on it (the tests' prefix
# uses the null driver, which draws nothing).
display=:97
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY="$display" WINEPREFIX="$build/wineprefix-x11" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1 || true
wine "$build/kestrine-screenshots.exe" "$build/kestrineW.dll" "Z:$(echo "$shots" | tr / '\\')" "$@" >/dev/null
wineserver -w || true

mkdir -p "$top/docs/screenshots"
for bmp in "$shots"/*.bmp; do
    name=$(basename "$bmp" .bmp | tr 'A-Z' 'a-z')
    python3 "$top/scripts/bmp_to_png.py" "$bmp" "$top/docs/screenshots/$name.png"
    echo "docs/screenshots/$name.png"
done
