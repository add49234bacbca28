#!/usr/bin/env bash
# tools/build.sh in a copy of the sources, as a newcomer meets it: run
# before the compilers are installed, it fails naming the script that
# installs them, and removes the programs of every tree it did not build,
# one that ninja can read and one a failed configure left without
# build.ninja alike; once they are there, the same command in the same tree
# builds (the tree a failed configure left behind too). The copy's project
# is one small program of C, so that its builds take a moment.
# Usage: build-script.sh SOURCE_DIR WORK
set -euo pipefail
export LC_ALL=C
[ $# -eq 2 ] || { sed -n 's/^# Usage: /usage: /p' "$0" >&2; exit 2; }
source=$1 work=$2
fail() { echo "$*"; exit 1; }
rm -rf "$work"
mkdir -p "$work/src" "$work/hidden"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -
cd "$work/src"
cat >CMakeLists.txt <<'PROJECT'
cmake_minimum_required(VERSION 3.20)
project(BuildScriptProbe C)
file(WRITE ${CMAKE_BINARY_DIR}/probe.c "int main(void) { return 0; }\n")
add_executable(probe ${CMAKE_BINARY_DIR}/probe.c)
PROJECT
# Every program on PATH but the compilers.
IFS=: read -ra path <<<"$PATH"
for dir in "${path[@]}"; do
  for program in "$dir"/*; do
    name=${program##*/}
    case $name in *-w64-mingw32-* | cc | c++ | gcc | g++ | gcc-[0-9]* | g++-[0-9]* | clang | clang++ | clang-[0-9]* | clang++-[0-9]*) continue ;; esac
    [ -x "$program" ] && [ ! -e "$work/hidden/$name" ] && ln -s "$program" "$work/hidden/$name"
  done
done
hidden() { PATH=$work/hidden "$@"; }

# A fresh tree: the message names the install script and the compiler.
if out=$(hidden tools/build.sh windows 2>&1); then fail "build.sh built without the compilers: $out"; fi
grep -q 'tools/install-deps.sh' <<<"$out" || fail "build.sh does not name tools/install-deps.sh: $out"
grep -q 'i686-w64-mingw32-g++ (for win32)' <<<"$out" || fail "build.sh does not name the missing compiler: $out"

# A configure that failed for want of a compiler leaves a cache and no
# build.ninja; a tree ninja can read has a program of an earlier build.
hidden cmake --preset win32 >configure.log 2>&1 && fail "win32 configured without its compiler"
[ -f build/win32/CMakeCache.txt ] && [ ! -f build/win32/build.ninja ] || fail "the failed configure left no cache behind"
tools/build.sh --configure-only host >/dev/null
for program in build/win32/Uninstall.exe build/win32/testbin/e2e_tests.exe build/win32/helper \
               build/host/probe build/host/notes.txt; do
  mkdir -p "$(dirname "$program")"
  echo old >"$program"
done
chmod +x build/win32/helper
if out=$(hidden tools/build.sh win32 host 2>&1); then fail "build.sh built without the compilers: $out"; fi
for gone in build/win32/Uninstall.exe build/win32/testbin build/win32/helper build/host/probe; do
  [ ! -e "$gone" ] || fail "after the failure $gone is still there: $out"
done
[ -f build/host/notes.txt ] || fail "the failure removed build/host/notes.txt, which no build makes"
for dir in win32 host host-sanitize fuzz; do
  grep -q "build.sh: build/$dir was not built; its programs are removed" <<<"$out" ||
    fail "build.sh does not say build/$dir was not built: $out"
done

# With the compilers, the same command in the same tree builds.
rm -f build/win32/build.ninja
out=$(JOBS=1 tools/build.sh win32 2>&1) || fail "the tree a failed configure left does not build: $out"
[ -f build/win32/probe.exe ] || fail "no build/win32/probe.exe once the compilers are there: $out"
echo "build.sh names tools/install-deps.sh, removes what it did not build, and builds the tree it failed in"
