#!/bin/sh
# Configures and builds one build tree: native, windows, asan, tsan or fuzz
# (the libFuzzer targets of tests/fuzz, with AddressSanitizer and UBSan).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-native}
jobs=$(nproc 2>/dev/null || echo 2)
case "$kind" in
native)  set -- ;;
windows) set -- -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release ;;
asan)    set -- -DKESTRINE_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug ;;
tsan)    set -- -DKESTRINE_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ ;;
fuzz)    set -- -DKESTRINE_FUZZ=ON -DKESTRINE_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ ;;
*) echo "usage: scripts/build.sh native|windows|asan|tsan|fuzz" >&2; exit 2 ;;
esac
# Warnings fail the build, so both builds stay free of them.
cmake -S "$top" -B "$top/build/$kind" -G Ninja -DKESTRINE_WERROR=ON "$@" >/dev/null
cmake --build "$top/build/$kind" -j "$jobs"
