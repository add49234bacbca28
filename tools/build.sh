#!/usr/bin/env bash
# Builds the shipped 32-bit exe and the 64-bit one (each with the Windows
# test programs of its word size, build/<build>/testbin/), and the native
# host builds (plain, sanitized, fuzz targets) that run every test; with
# "windows", only the two Windows builds. --times FILE writes each build's
# time there, a line each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-2}
times=/dev/null
if [ "${1:-}" = --times ]; then
  times=$2
  shift 2
fi
: >"$times"
# Configures a build tree afresh when it is new or its options changed since
# it was configured (a cache keeps the compiler it was first made with).
# Ninja starts a target's compiles while the libraries it links still build,
# so both cores stay busy.
configure() {  # dir, extra args...
  local dir=$1; shift
  local options="CC=${CC:-} CXX=${CXX:-} -G Ninja $*"
  if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$dir/configured-with" 2>/dev/null)" != "$options" ]; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    cmake -G Ninja -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    printf '%s\n' "$options" > "$dir/configured-with"
  fi
}
configure build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
configure build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
dirs=(build/win32 build/win64)
if [ "${1:-all}" != windows ]; then
  configure build/host
  configure build/host-sanitize -DSANITIZE=ON
  CC=clang CXX=clang++ configure build/fuzz -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
  dirs+=(build/host build/host-sanitize build/fuzz)
fi
for dir in "${dirs[@]}"; do
  start=$(date +%s)
  cmake --build "$dir" -j"$jobs"
  echo "${dir#build/} $(($(date +%s) - start)) s" >>"$times"
done
