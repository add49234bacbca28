#!/usr/bin/env bash
# Builds the shipped 32-bit exe, the 64-bit exe the Wine tests run, and the
# native host builds (plain, sanitized, fuzz targets) that run every test;
# with "windows", only the two exes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-2}
configure() {  # dir, extra args...
  local dir=$1; shift
  [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}
configure build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
configure build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
dirs=(build/win32 build/win64)
if [ "${1:-all}" != windows ]; then
  configure build/host
  configure build/host-sanitize -DSANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
  CC=clang CXX=clang++ configure build/fuzz -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
  dirs+=(build/host build/host-sanitize build/fuzz)
fi
for dir in "${dirs[@]}"; do
  cmake --build "$dir" -j"$jobs"
done
