#!/usr/bin/env bash
# Builds a Windows build's exe a second time, as a second clone of the same
# commit would: from a copy of the same sources in another folder, in a
# build folder of its own made with the same toolchain file, stamped with
# the time the first build recorded; only the exe's target. The two exes
# must be the same bytes.
# Usage: reproducible.sh SOURCE_DIR FIRST_BUILD_DIR TOOLCHAIN_NAME WORK
set -euo pipefail
source=$1 first=$2 toolchain=$3 work=$4
rm -rf "$work"
mkdir -p "$work/src"
# Everything but the build folders and git's own: the copy is no clone, so
# its build takes the time from SOURCE_DATE_EPOCH (cmake/record-build.sh).
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(cat "$first/source-date-epoch")
# The generator the first build was made with, as tools/build.sh makes it.
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$first/CMakeCache.txt")
cmake -G "$generator" -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/$toolchain.cmake" >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
# One job: the other tests run meanwhile.
cmake --build "$work/build" --target Uninstall -j1 >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
if ! cmp "$first/Uninstall.exe" "$work/build/Uninstall.exe"; then
  echo "bytes that differ (offset, first build, second build, octal):"
  cmp -l "$first/Uninstall.exe" "$work/build/Uninstall.exe" | head -n 20
  diff "$first/toolchain.txt" "$work/build/toolchain.txt" || true
  exit 1
fi
echo "the second build is byte for byte the first: $(sha256sum <"$first/Uninstall.exe" | cut -d' ' -f1)"
