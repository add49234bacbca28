#!/usr/bin/env bash
# Checks of an exe's file that need no Windows: its kind, its subsystem, that
# it needs no DLL beyond the system's own, its resources and manifest, and
# that it is stamped with its commit's time.
# Usage: check-exe.sh EXE CHECK [ARGUMENTS]
set -euo pipefail
exe=$1 check=$2
shift 2
# Reads both word sizes' files.
objdump=x86_64-w64-mingw32-objdump
# Read the dumps whole first: grep -q would stop early and fail the pipe.
headers=$($objdump -f "$exe")
private=$($objdump -p "$exe")
sections=$($objdump -h "$exe")
fail() { echo "$*"; exit 1; }

case $check in
  pe-type)
    grep -q 'file format pei-i386' <<<"$headers" ;;
  gui-subsystem)
    grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$private" ;;
  system-dlls-only)
    dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$private" | tr 'A-Z' 'a-z' | sort -u)
    [ -n "$dlls" ]
    bad=$(grep -vxE 'kernel32\.dll|user32\.dll|gdi32\.dll|shell32\.dll|advapi32\.dll|ole32\.dll|msvcrt\.dll|comctl32\.dll' <<<"$dlls" || true)
    if [ -n "$bad" ]; then echo "imports beyond the system's DLLs: $bad"; exit 1; fi ;;
  resources)
    grep -q '\.rsrc' <<<"$sections" ;;
  dpi-aware)
    # The manifest is kept as plain text: per-monitor v2, the older form
    # for systems without it, and still no elevation.
    grep -aq '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>' "$exe"
    grep -aq '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' "$exe"
    grep -aq '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' "$exe" ;;
  time-stamp)
    # The header's time stamp is the commit's time (SOURCE_DIR a git clone),
    # else the one the build recorded beside the exe; toolchain.txt there
    # names it, for a later rebuild to be checked against.
    source=$1
    dir=$(dirname "$exe")
    offset=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
    stamp=$(od -An -tu4 -j$((offset + 8)) -N4 "$exe" | tr -d ' ')
    recorded=$(cat "$dir/source-date-epoch")
    want=$recorded
    top=$(git -C "$source" rev-parse --show-toplevel 2>/dev/null || true)
    if [ -n "$top" ] && [ "$top" -ef "$source" ]; then want=$(git -C "$source" log -1 --format=%ct); fi
    [ "$stamp" = "$want" ] || fail "the exe is stamped $stamp, not $want, its commit's time" \
                                   "($(date -u -d "@$stamp"), $(date -u -d "@$want"))"
    [ "$recorded" = "$want" ] || fail "the build recorded $recorded, not $want"
    grep -q "^SOURCE_DATE_EPOCH: *$want " "$dir/toolchain.txt" || fail "$dir/toolchain.txt does not name $want" ;;
  *) echo "unknown check $check"; exit 2 ;;
esac
