#!/usr/bin/env bash
# Builds the shipped 32-bit exe and the 64-bit one (each with the Windows
# test programs of its word size, build/<build>/testbin/), and the native
# host builds (plain, sanitized, fuzz targets) that run every test: the
# workflow presets of CMakePresets.json (a preset's configure, then its
# build), each in build/<preset>.
#
#   build.sh [--times FILE] [--configure-only] [windows|host|all|PRESET...]
#
# "windows" is the two Windows builds (win32, win64), "host" the three host
# builds (host, host-sanitize, fuzz), "all" (the default) both. --times FILE
# adds each build's time there, a line each; --configure-only configures the
# build trees now, without building. JOBS (default 2) is how many compiles
# run at once. When it fails, the trees it did not build keep none of their
# programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
usage() { sed -n '8p' "$0" | sed 's/^#   /usage: /' >&2; exit 2; }
jobs=${JOBS:-2}
times=/dev/null
build=1
while [ $# -gt 0 ]; do
  case $1 in
  --times) [ $# -ge 2 ] || usage; times=$2; shift 2 ;;
  --configure-only) build=; shift ;;
  -*) usage ;;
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
  *) echo "build.sh: no such builds: $which" >&2; usage ;;
  esac
done

# A tree is configured afresh when it has no build.ninja (it is new, or a
# configure failed there and left a cache behind) or the presets changed
# since it was (a cache keeps the compiler and toolchain it was first made
# with); otherwise as it is (under a second).
fresh() {  # preset: --fresh where its tree needs it
  if [ ! -f "build/$1/build.ninja" ] || [ ! -f "build/$1/CMakeCache.txt" ] ||
    [ CMakePresets.json -nt "build/$1/CMakeCache.txt" ]; then
    echo --fresh
  fi
}
dirs=("${presets[@]/#/build/}")
# A run that fails leaves no program it did not make: an exe of an earlier
# build must not pass for this one's. The trees not built by then lose what
# ninja links there (programs and DLLs), or, in a tree ninja cannot read,
# every program file, and every exe where the Windows ones go.
remove_programs() {  # dirs...
  local dir path
  set +e +o pipefail
  for dir in "$@"; do
    [ -d "$dir" ] || continue
    rm -rf "$dir"/*.exe "$dir/testbin"
    if [ -f "$dir/build.ninja" ]; then
      ninja -C "$dir" -t targets all 2>/dev/null |
        sed -n 's/: [A-Z]*_\(EXECUTABLE\|SHARED_LIBRARY\|MODULE\)_LINKER__.*//p' |
        while IFS= read -r path; do
          case $path in /*) rm -f "$path" ;; *) rm -f "$dir/$path" ;; esac
        done
    else
      find "$dir" -path "$dir/CMakeFiles" -prune -o -type f \( -name '*.exe' -o -name '*.dll' -o -perm -u+x \) \
        -exec rm -f {} +
    fi
    echo "build.sh: $dir was not built; its programs are removed" >&2
  done
}
built=0
trap 'status=$?; [ "$status" = 0 ] || remove_programs "${dirs[@]:built}"; exit "$status"' EXIT

# What each build needs on PATH before CMake is asked: a missing compiler
# is named with the script that installs it, not left to CMake's errors.
tools_of() {  # preset
  case $1 in
  win32) echo i686-w64-mingw32-gcc i686-w64-mingw32-g++ i686-w64-mingw32-windres ;;
  win64) echo x86_64-w64-mingw32-gcc x86_64-w64-mingw32-g++ x86_64-w64-mingw32-windres ;;
  host | host-sanitize) echo cc c++ ;;
  fuzz) echo clang clang++ ;;
  esac
}
missing=()
for tool in cmake ninja; do command -v "$tool" >/dev/null || missing+=("$tool"); done
for preset in "${presets[@]}"; do
  for tool in $(tools_of "$preset"); do
    command -v "$tool" >/dev/null || missing+=("$tool (for $preset)")
  done
done
if ((${#missing[@]})); then
  printf 'build.sh: not installed: %s\n' "${missing[@]}" >&2
  echo "build.sh: run tools/install-deps.sh (as root) first, which installs them" >&2
  exit 1
fi

if [ -z "$build" ]; then
  for preset in "${presets[@]}"; do
    mkdir -p "build/$preset"
    log=build/$preset/configure.log
    cmake --preset "$preset" $(fresh "$preset") >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  done
  exit 0
fi
# Each build is its workflow preset: configure, then build. Ninja starts a
# target's compiles while the libraries it links still build, so both
# cores stay busy.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
for preset in "${presets[@]}"; do
  start=$(date +%s)
  cmake --workflow --preset "$preset" $(fresh "$preset")
  built=$((built + 1))
  echo "$preset $(($(date +%s) - start)) s" >>"$times"
done
