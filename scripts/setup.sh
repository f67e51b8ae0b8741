#!/bin/sh
# Installs what the builds need, when it is missing, on Debian.
#   scripts/setup.sh native   compilers, CMake, GoogleTest (the demo needs only this)
#   scripts/setup.sh all      also mingw-w64, 32-bit Wine, sanitizer runtimes, benchmarks
set -eu
want=${1:-all}

native_packages="cmake ninja-build g++ googletest libbenchmark-dev clang libclang-rt-14-dev python3 unicode-data"
windows_packages="g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 xvfb"

missing=""
check() {
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
    done
}
check $native_packages
[ "$want" = native ] || check $windows_packages
[ -n "$missing" ] || exit 0

as_root=""
[ "$(id -u)" -eq 0 ] || as_root=sudo
echo "installing:$missing"
case "$missing" in
*:i386*) $as_root dpkg --add-architecture i386 ;;
esac
$as_root apt-get update -qq
# With what the packages recommend: Wine's fonts and the like are among them.
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing >/dev/null
