#!/usr/bin/env bash
# Builds a Windows build's exe a second time, as a second clone of the same
# commit would: from a copy of the same sources in another folder, in a
# build folder of its own made with the same toolchain file, stamped with
# the time the first build recorded; only the exe's target and its symbols
# copy's. The two exes must be the same bytes, and so must the two symbols
# copies (a crash report of the exe is read with the release's copy).
# The second build runs where a builder abroad would: messages in French
# (binutils translates objdump's output), letters cased as in Turkish (I
# lower-cases to a dotless ı), another time zone and another umask.
# Usage: reproducible.sh SOURCE_DIR FIRST_BUILD_DIR TOOLCHAIN_NAME WORK
set -euo pipefail
export LC_ALL=C
[ $# -eq 4 ] || { sed -n 's/^# Usage: /usage: /p' "$0" >&2; exit 2; }
source=$1 first=$2 toolchain=$3 work=$4
fail() { echo "$*"; exit 1; }
rm -rf "$work"
mkdir -p "$work/src"
# Everything but the build folders and git's own: the copy is no clone, so
# its build takes the time from SOURCE_DATE_EPOCH (cmake/record-build.sh).
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(cat "$first/source-date-epoch")
# The generator the first build was made with, as tools/build.sh makes it.
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$first/CMakeCache.txt")
objdump=x86_64-w64-mingw32-objdump
untranslated=$($objdump --help 2>&1 || true)
umask=0077
[ "$(umask)" != 0077 ] || umask=0022
(
  for name in $(compgen -e | grep '^LC_'); do unset "$name"; done
  unset LANGUAGE
  export LANG=fr_FR.UTF-8 LC_CTYPE=tr_TR.UTF-8 TZ='<+1345>-13:45'
  umask "$umask"
  # Each premise holds, or the locales are missing (tools/install-deps.sh
  # makes them) and this build would prove nothing.
  [ "$($objdump --help 2>&1 || true)" != "$untranslated" ] || fail "objdump is not translated under LANG=$LANG"
  [ "$(awk 'BEGIN { print tolower("I") }')" != i ] || fail "LC_CTYPE=$LC_CTYPE lower-cases I as ASCII does"
  [ "$(date -d @0 +%z)" = +1345 ] || fail "TZ=$TZ is not 13:45 ahead of UTC"
  cmake -G "$generator" -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/$toolchain.cmake" >"$work/configure.log" ||
    { cat "$work/configure.log"; exit 1; }
  # One job: the other tests run meanwhile.
  cmake --build "$work/build" --target Uninstall UninstallSymbols -j1 >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; exit 1; }
)
if ! cmp -s "$first/Uninstall.exe" "$work/build/Uninstall.exe"; then
  # What differs, as diffoscope tells it, in the exe whole (disassembled for
  # PE32+, a hex dump for PE32, which it reads no further), in its parts
  # (the headers' fields, each section, each resource: check-exe.py parts)
  # and in the builds' records.
  for side in first second; do
    build=$first
    [ "$side" = first ] || build=$work/build
    mkdir -p "$work/diff/$side"
    cp "$build/Uninstall.exe" "$build/toolchain.txt" "$work/diff/$side/"
    "$source/tests/static/check-exe.py" "$build/Uninstall.exe" parts "$work/diff/$side/parts"
  done
  echo "the second build differs from the first; diffoscope's account:"
  (cd "$work/diff" && timeout 300 diffoscope --no-progress --exclude-directory-metadata=yes \
    --max-text-report-size 200000 first second) || true
  exit 1
fi
cmp -s "$first/Uninstall.symbols.exe" "$work/build/Uninstall.symbols.exe" ||
  fail "the second build's symbols copy differs from the first's: $(cmp "$first/Uninstall.symbols.exe" "$work/build/Uninstall.symbols.exe" 2>&1)"
echo "the second build is byte for byte the first: $(sha256sum <"$first/Uninstall.exe" | cut -d' ' -f1)" \
  "(its symbols copy too)"
