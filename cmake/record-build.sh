#!/usr/bin/env bash
# Run at every build of a Windows build folder: records what its exe is made
# from, in that folder.
#   source-date-epoch  the time the exe's PE header is stamped with: the
#                      commit's time in a git clone; elsewhere the
#                      environment's SOURCE_DATE_EPOCH, else the newest
#                      source file's time (a tree exported by git archive has
#                      the commit's time on every file). Rewritten only when
#                      it changes: the exe is re-linked then, and only then.
#   toolchain.txt      the commit, the versions of the tools and every
#                      Debian package whose files go into the exe, so that
#                      a later rebuild can be checked against this one.
# Usage: record-build.sh BUILD_DIR SOURCE_DIR COMPILER RESOURCE_COMPILER
set -euo pipefail
# The tools' answers untranslated, the same record in every locale.
export LC_ALL=C
[ $# -eq 4 ] || { echo "usage: record-build.sh BUILD_DIR SOURCE_DIR COMPILER RESOURCE_COMPILER" >&2; exit 2; }
build=$1 source=$2 compiler=$3 windres=$4

commit="none (not a git clone)"
epoch="" origin=""
top=$(git -C "$source" rev-parse --show-toplevel 2>/dev/null || true)
# Only the source folder's own repository: a tree unpacked inside another
# clone must not take that clone's commit.
if [ -n "$top" ] && [ "$top" -ef "$source" ]; then
  epoch=$(git -C "$source" log -1 --format=%ct 2>/dev/null || true)
  if [ -n "$epoch" ]; then
    commit=$(git -C "$source" rev-parse HEAD)
    git -C "$source" diff --quiet HEAD -- 2>/dev/null || commit="$commit, with changes not committed"
    origin="the commit's time"
  fi
fi
if [ -z "$epoch" ] && [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH origin="SOURCE_DATE_EPOCH from the environment"
fi
if [ -z "$epoch" ]; then
  epoch=$(find "$source" \( -path "$source/build" -o -path "$source/.git" -o -path "$build" \) -prune -o \
            -type f -printf '%T@\n' | sort -n | tail -n 1)
  epoch=${epoch%.*} origin="the newest source file's time"
  echo "not a git clone: the exe is stamped with $origin ($epoch); set SOURCE_DATE_EPOCH to choose" >&2
fi
case $epoch in '' | *[!0-9]*) echo "no time to stamp the exe with (got '$epoch')" >&2; exit 1 ;; esac

# Replaces FILE with what stdin holds only when that differs.
update() {
  local file=$1 new
  new=$(cat)
  [ -f "$file" ] && [ "$(cat "$file")" = "$new" ] && return 0
  printf '%s\n' "$new" >"$file.new" && mv -f "$file.new" "$file"
}
echo "$epoch" | update "$build/source-date-epoch"

# The Debian packages files come from, each once, with its version.
packages() {  # files...
  local name
  [ $# -gt 0 ] || return 0
  for name in $(readlink -f "$@" | xargs -r dpkg-query -S 2>/dev/null |
                grep -v '^diversion ' | sed 's/: .*//; s/, /\n/g' | sed 's/:.*//' | awk '!seen[$0]++'); do
    printf ' [%s %s]' "$name" "$(dpkg-query -W -f='${Version}' "$name")"
  done
}
tool() {  # label, program: its first line of --version and its package
  local path
  path=$(command -v "$2") || path=$2
  printf '%-19s %s%s\n' "$1:" "$("$path" --version 2>/dev/null | head -n 1)" "$(packages "$path")"
}
# What the driver links into every exe beyond the program's own objects.
linked() {  # files...
  local file
  for file in "$@"; do "$compiler" -print-file-name="$file"; done
}
# The system headers the program's sources include, and all those include.
# The preprocessor takes over a second to tell, and this runs at every
# build: its answer is kept in the build folder (system-headers, the first
# line what it was for) until the includes, the compiler or the installed
# packages change.
headers() {
  local includes key kept=$build/system-headers
  includes=$(echo '#include <windows.h>'
             grep -rhoE --include='*.h' --include='*.cpp' --include='*.rc' \
               '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]+>' "$source/src" | sed 's/.*</#include </' | sort -u)
  key=$(printf '%s\n' "$compiler" "$(stat -c %Y /var/lib/dpkg/status 2>/dev/null || true)" "$includes" | md5sum)
  if [ "$(head -n 1 "$kept" 2>/dev/null || true)" != "$key" ]; then
    { echo "$key"
      "$compiler" -xc++ -std=c++17 -DUNICODE -D_UNICODE -E - <<<"$includes" 2>/dev/null |
        sed -n 's/^# [0-9]* "\(\/[^"]*\)".*/\1/p' | sort -u || true
    } >"$kept.new" && mv -f "$kept.new" "$kept"
  fi
  tail -n +2 "$kept"
}
linker=$("$compiler" -print-prog-name=ld)
{
  printf '%-19s %s\n' "commit:" "$commit"
  printf '%-19s %s\n' "SOURCE_DATE_EPOCH:" "$epoch = $(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S UTC'), $origin"
  tool compiler "$compiler"
  tool linker "$linker"
  tool "resource compiler" "$windres"
  # The compiler proper, its link-time half (lto1: the program is compiled
  # to machine code at the link) and the assembler.
  printf '%-19s%s\n' "compiler passes:" \
    "$(packages "$("$compiler" -print-prog-name=cc1plus)" "$("$compiler" -print-prog-name=lto1)" \
                "$(command -v "$("$compiler" -print-prog-name=as)")")"
  printf '%-19s%s\n' "GCC run-time:" \
    "$(packages "$("$compiler" -print-libgcc-file-name)" $(linked libgcc_eh.a libssp.a libssp_nonshared.a crtbegin.o crtend.o))"
  printf '%-19s%s\n' "C run-time:" \
    "$(packages $(linked crt2.o libmingw32.a libmingwex.a libmsvcrt.a libmoldname.a libkernel32.a))"
  printf '%-19s%s\n' "C++ library:" "$(packages "$("$compiler" -print-file-name=libstdc++.a)")"
  printf '%-19s%s\n' "headers:" "$(packages $(headers))"
  printf '%-19s %s\n' "cmake:" "$(cmake --version | head -n 1)"
} | update "$build/toolchain.txt"
