#!/usr/bin/env bash
# toolchain.txt beside the exe names every Debian package that went into it,
# as the build itself shows: the system headers its objects and its
# libraries' were compiled from (ninja's record), and every program the link
# ran and every file it read, seen by linking it again aside.
# Usage: toolchain-packages.sh EXE
set -euo pipefail
# The tools' output as they print it untranslated.
export LC_ALL=C
[ $# -eq 1 ] || { sed -n 's/^# Usage: /usage: /p' "$0" >&2; exit 2; }
exe=$1
fail() { echo "$*"; exit 1; }
dir=$(cd "$(dirname "$exe")" && pwd -P)
source=$(realpath "$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt")")
work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT
headers=$(ninja -C "$dir" -t deps | awk '/^[^ \t]/ { on = $1 ~ /^CMakeFiles\/(Uninstall|uninstall_entry|trovamix_[a-z0-9]+)\.dir\// }
                                         on && /^[ \t]+\// { print $1 }')
[ -n "$headers" ] || fail "ninja has no record of the headers the exe was compiled from"
link=$(ninja -C "$dir" -t commands Uninstall.exe | tail -n 1)
link=${link#: && } link=${link%% && cd *}
case $link in *" -o Uninstall.exe "*--out-implib,libUninstall.dll.a*) ;; *) fail "not the exe's link: $link" ;; esac
link=${link/ -o Uninstall.exe / -o $work/probe.exe }
link=${link/--out-implib,libUninstall.dll.a/--out-implib,$work/probe.dll.a}
(cd "$dir" && TMPDIR=$work sh -c "$link -v -Wl,--trace" >"$work/link.log" 2>&1) ||
  fail "the exe's link failed when run again:"$'\n'"$(tail -n 20 "$work/link.log")"
# Each line's first word that is a file: the programs run, the files read.
linked=$(cd "$dir" && awk '{ sub(/\(.*/, "", $1); print $1 }' "$work/link.log" | while read -r file; do
           if [ -f "$file" ]; then echo "$file"; fi; done)
(cd "$dir" && readlink -f $headers $linked) | sort -u |
  awk -v w="$work/" -v d="$dir/" -v s="$source/" 'index($0, w) != 1 && index($0, d) != 1 && index($0, s) != 1' \
  >"$work/files"
xargs -r dpkg-query -S <"$work/files" 2>"$work/unowned" | grep -v '^diversion ' >"$work/owners" || true
unowned=$(sed -n 's/^dpkg-query: no path found matching pattern //p' "$work/unowned")
[ -z "$unowned" ] || fail "these went into the exe from no Debian package:"$'\n'"$unowned"
# Each package not named, with a few of its files.
missing=$(awk -F': ' '{ sub(/[:,].*/, "", $1); n[$1]++; if (n[$1] <= 3) f[$1] = f[$1] " " $2 }
                      END { for (p in n) print p ":" f[p] (n[p] > 3 ? " ..." : "") }' "$work/owners" | sort |
          while read -r line; do grep -qF "[${line%%:*} " "$dir/toolchain.txt" || echo "$line"; done)
[ -z "$missing" ] || fail "$dir/toolchain.txt does not name these packages, which went into the exe:"$'\n'"$missing"
