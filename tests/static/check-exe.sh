#!/usr/bin/env bash
# Checks of the shipped exe's file that need no Windows: its kind, its
# subsystem, that it needs no DLL beyond the system's own, its resources, its
# declared awareness of the display's DPI.
set -euo pipefail
exe=$1 check=$2
objdump=i686-w64-mingw32-objdump
# Read the dumps whole first: grep -q would stop early and fail the pipe.
headers=$($objdump -f "$exe")
private=$($objdump -p "$exe")
sections=$($objdump -h "$exe")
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
  *) echo "unknown check $check"; exit 2 ;;
esac
