#!/usr/bin/env bash
# clang-tidy over every source of the program, as the Windows build compiles
# it (so the Win32 layer is checked too), with the checks in .clang-tidy.
set -euo pipefail
# g++'s list of include folders is read below; it is translated elsewhere.
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/win64}
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build"; exit 1; }
# The libraries' objects also carry code for links without link-time
# optimisation, a GCC option clang does not know.
args=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-Wno-ignored-optimization-argument)
# clang does not find MinGW's libstdc++ on its own: give it g++'s C++ folders
# and the MinGW headers, but not GCC's own intrinsics, which clang cannot read.
while read -r dir; do
  args+=("--extra-arg=-isystem$dir")
done < <(echo | x86_64-w64-mingw32-g++ -xc++ -E -v - 2>&1 |
         sed -n '/#include <...> search starts/,/End of search/p' | sed -n 's/^ \(\/.*\)/\1/p' |
         grep -Ev '/include(-fixed)?$' || true)
args+=("--extra-arg=-isystem/usr/x86_64-w64-mingw32/include")
cd "$root"
clang-tidy --quiet -p "$build" "${args[@]}" src/*.cpp src/common/*.cpp src/platform/*.cpp src/platform/win32/*.cpp \
  src/platform/win32/toolkit/*.cpp
