#!/usr/bin/env bash
# Builds the shipped 32-bit exe and the 64-bit one (each with the Windows
# test programs of its word size, build/<build>/testbin/), and the native
# host builds (plain, sanitized, fuzz targets) that run every test.
#
#   build.sh [--times FILE] [--configure-only] [windows|host|all]
#
# "windows" is the two Windows builds, "host" the three host builds, "all"
# (the default) both. --times FILE adds each build's time there, a line
# each; --configure-only configures the build trees without building.
# When it fails, the trees it did not build keep none of their programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-2}
times=/dev/null
build=1
while [ $# -gt 0 ]; do
  case $1 in
  --times) times=$2; shift 2 ;;
  --configure-only) build=; shift ;;
  *) break ;;
  esac
done
which=${1:-all}
case $which in windows | host | all) ;; *) echo "build.sh: no such builds: $which" >&2; exit 2 ;; esac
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
dirs=()
[ "$which" = host ] || dirs+=(build/win32 build/win64)
[ "$which" = windows ] || dirs+=(build/host build/host-sanitize build/fuzz)
# A run that fails leaves no program it did not make: an exe of an earlier
# build must not pass for this one's. The trees not built by then lose what
# ninja links there (programs and DLLs) and every exe where the Windows ones
# go.
remove_programs() {  # dirs...
  local dir path
  for dir in "$@"; do
    rm -rf "$dir"/*.exe "$dir/testbin"
    ninja -C "$dir" -t targets all 2>/dev/null |
      sed -n 's/: [A-Z]*_\(EXECUTABLE\|SHARED_LIBRARY\|MODULE\)_LINKER__.*//p' |
      while IFS= read -r path; do
        case $path in /*) rm -f "$path" ;; *) rm -f "$dir/$path" ;; esac
      done
    echo "build.sh: $dir was not built; its programs are removed" >&2
  done
}
built=0
trap 'status=$?; [ "$status" = 0 ] || remove_programs "${dirs[@]:built}"; exit "$status"' EXIT
if [ "$which" != host ]; then
  configure build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
  configure build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
fi
if [ "$which" != windows ]; then
  configure build/host
  configure build/host-sanitize -DSANITIZE=ON
  CC=clang CXX=clang++ configure build/fuzz -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
[ -n "$build" ] || exit 0
for dir in "${dirs[@]}"; do
  start=$(date +%s)
  cmake --build "$dir" -j"$jobs"
  built=$((built + 1))
  echo "${dir#build/} $(($(date +%s) - start)) s" >>"$times"
done
