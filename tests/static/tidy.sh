#!/usr/bin/env bash
# clang-tidy over every source of the program, as the Windows build compiles
# it (so the Win32 layer is checked too), with the checks in .clang-tidy;
# the sources in parallel (run-clang-tidy), JOBS at once (default: the
# cores this sees).
# Usage: tidy.sh [BUILD_DIR]   (default: build/win64)
set -euo pipefail
# g++'s list of include folders is read below; it is translated elsewhere.
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/win64}
[ -f "$build/compile_commands.json" ] ||
  { echo "no compile_commands.json in $build: build it first (tools/build.sh windows)"; sed -n 's/^# Usage: /usage: /p' "$0"; exit 1; }
# The libraries' objects also carry code for links without link-time
# optimisation, a GCC option clang does not know.
args=(-extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-Wno-ignored-optimization-argument)
# clang does not find MinGW's libstdc++ on its own: give it g++'s C++ folders
# and the MinGW headers, but not GCC's own intrinsics, which clang cannot read.
while read -r dir; do
  args+=("-extra-arg=-isystem$dir")
done < <(echo | x86_64-w64-mingw32-g++ -xc++ -E -v - 2>&1 |
         sed -n '/#include <...> search starts/,/End of search/p' | sed -n 's/^ \(\/.*\)/\1/p' |
         grep -Ev '/include(-fixed)?$' || true)
args+=("-extra-arg=-isystem/usr/x86_64-w64-mingw32/include")
cd "$root"
# Each of the program's sources the build compiles (a regular expression on
# its path), the findings of each as it ends; the count of warnings each
# clang-tidy prints of the headers it did not check, the command lines and
# the colours are noise. Any finding fails (WarningsAsErrors).
set +e
run-clang-tidy -quiet -j "${JOBS:-$(nproc)}" -p "$build" "${args[@]}" "^$root/src/.*\.cpp\$" 2>&1 |
  sed 's/\x1b\[[0-9;]*m//g' |
  grep -vE '^clang-tidy(-[0-9]+)? |^[0-9]+ warnings? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter=|^Enabled checks:|^    [a-z]+-'
exit "${PIPESTATUS[0]}"
