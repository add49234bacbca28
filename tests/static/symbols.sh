#!/usr/bin/env bash
# A build's symbols copy (Uninstall.symbols.exe) turns a crash report's
# offset into the function that holds it: the copy is the exe with its
# symbols (check-exe.py symbols-of), and tools/crash-address.py names the
# function an offset inside WinMain falls in, and says that one in the
# headers is in no function.
# Usage: symbols.sh BUILD_DIR
set -euo pipefail
export LC_ALL=C
[ $# -eq 1 ] || { sed -n 's/^# Usage: /usage: /p' "$0" >&2; exit 2; }
dir=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "$*"; exit 1; }
exe=$dir/Uninstall.exe symbols=$dir/Uninstall.symbols.exe
[ -f "$symbols" ] || fail "no $symbols beside $exe"
"$root/tests/static/check-exe.py" "$symbols" symbols-of "$exe"
case $(od -An -tx2 -j $(($(od -An -tu4 -j 60 -N4 "$exe") + 4)) -N2 "$exe" | tr -d ' ') in
014c) nm=i686-w64-mingw32-nm symbol=_WinMain@16 winmain=WinMain@16 ;;  # i686 names begin with _
8664) nm=x86_64-w64-mingw32-nm symbol=WinMain winmain=WinMain ;;
*) fail "$exe is neither i686 nor x86-64" ;;
esac
address=$($nm --defined-only "$symbols" | awk -v name="$symbol" '$3 == name { print $1 }')
[ -n "$address" ] || fail "no $winmain in the symbols of $symbols"
base=$(${nm%nm}objdump -p "$symbols" | awk '$1 == "ImageBase" { print $2 }')
[ -n "$base" ] || fail "no image base in the header of $symbols"
offset=$(printf '%08X' $((16#$address - 16#$base + 0x10)))
said=$("$root/tools/crash-address.py" "$symbols" "$offset" 00000100)
expected="+0x${offset#"${offset%%[!0]*}"} (address 0x$(printf '%X' $((16#$address + 0x10)))): in $winmain, 0x10 bytes in
+0x100 (address 0x$(printf '%X' $((16#$base + 0x100)))): in no section of the exe"
[ "$said" = "$expected" ] || fail "crash-address.py says"$'\n'"$said"$'\n'"where it should say"$'\n'"$expected"
echo "$said"
