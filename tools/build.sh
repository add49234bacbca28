#!/usr/bin/env bash
# Builds the shipped 32-bit exe and the 64-bit one (each with the Windows
# test programs of its word size, build/<build>/testbin/), and the native
# host builds (plain, sanitized, fuzz targets) that run every test: the
# configure and build presets of CMakePresets.json, each in build/<preset>.
#
#   build.sh [--times FILE] [--configure-only] [windows|host|all|PRESET...]
#
# "windows" is the two Windows builds (win32, win64), "host" the three host
# builds (host, host-sanitize, fuzz), "all" (the default) both. --times FILE
# adds each build's time there, a line each; --configure-only configures the
# build trees now, without building. When it fails, the trees it did not
# build keep none of their programs.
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
presets=()
for which in "${@:-all}"; do
  case $which in
  windows) presets+=(win32 win64) ;;
  host) presets+=(host host-sanitize fuzz) ;;
  all) presets+=(win32 win64 host host-sanitize fuzz) ;;
  win32 | win64 | host-sanitize | fuzz) presets+=("$which") ;;
  *) echo "build.sh: no such builds: $which" >&2; exit 2 ;;
  esac
done
# A tree is configured afresh when it is new or the presets changed since it
# was (a cache keeps the compiler and toolchain it was first made with), and
# again when asked; otherwise ninja configures it again when it must.
configure() {  # preset
  local cache=build/$1/CMakeCache.txt
  if [ ! -f "$cache" ] || [ CMakePresets.json -nt "$cache" ]; then
    cmake --preset "$1" --fresh >/dev/null
  elif [ -z "$build" ]; then
    cmake --preset "$1" >/dev/null
  fi
}
dirs=("${presets[@]/#/build/}")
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
for preset in "${presets[@]}"; do configure "$preset"; done
[ -n "$build" ] || exit 0
# Ninja starts a target's compiles while the libraries it links still
# build, so both cores stay busy.
for preset in "${presets[@]}"; do
  start=$(date +%s)
  cmake --build --preset "$preset" -j"$jobs"
  built=$((built + 1))
  echo "$preset $(($(date +%s) - start)) s" >>"$times"
done
