#!/usr/bin/env bash
# Checks of an exe's file that need no Windows: its kind, its subsystem, that
# it needs no DLL beyond the system's own, its resources and manifest; that
# its header and imports keep to the oldest Windows it is for, that it is
# hardened, that it is stamped with its commit's time, and that the record
# beside it names every Debian package it was made from.
# Usage: check-exe.sh EXE CHECK [ARGUMENTS]
set -euo pipefail
# objdump's output as binutils prints it untranslated, and lower case as in
# ASCII (a Turkish locale lower-cases I to a dotless ı).
export LC_ALL=C
exe=$1 check=$2
shift 2
# Reads both word sizes' files.
objdump=x86_64-w64-mingw32-objdump
# Read the dumps whole first: grep -q would stop early and fail the pipe.
headers=$($objdump -f "$exe")
private=$($objdump -p "$exe")
sections=$($objdump -h "$exe")
i686=0
grep -q 'file format pei-i386' <<<"$headers" && i686=1
fail() { echo "$*"; exit 1; }

# A field of the optional header as objdump prints it (hex where it is).
field() { awk -v name="$1" '$1 == name { print $2; exit }' <<<"$private"; }

# Every function the exe imports, as "dll function", the DLL in lower case;
# one imported by ordinal only is "dll #ordinal".
imports() {
  awk '/^The Import Tables/ { on = 1; next }
       on && /^[^ \t]/ { on = 0 }
       on && /DLL Name:/ { dll = tolower($3); next }
       on && dll && /^\t[0-9a-f]+\t/ { print dll, (NF >= 3 ? $NF : "#" $2) }' <<<"$private"
}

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
  compatibility)
    # Every Windows from Vista to 10 and 11 is declared, so that each runs
    # the program in its own current context; no code page is asked for:
    # the catalog's caption is matched in the catalog's own.
    grep -aq '<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">' "$exe" ||
      fail "the manifest has no compatibility section"
    for os in 'e2011457-1546-43c5-a5fe-008deee3d3f0 Vista' '35138b9a-5d96-4fbd-8e2d-a2440225f93a 7' \
              '4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 8' '1f676c76-80e1-4239-95bb-83d0f6d0da78 8.1' \
              '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a 10 and 11'; do
      grep -aq "<supportedOS Id=\"{${os%% *}}\"/>" "$exe" || fail "Windows ${os#* } is not declared supported"
    done
    if grep -aq 'activeCodePage' "$exe"; then fail "the manifest asks for a code page"; fi ;;
  floor-header)
    # The OS and subsystem versions are the floor's (MAJOR.MINOR).
    want=$1
    os="$(field MajorOSystemVersion).$(field MinorOSystemVersion)"
    subsystem="$(field MajorSubsystemVersion).$(field MinorSubsystemVersion)"
    [ "$os" = "$want" ] || fail "the header's OS version is $os, not $want"
    [ "$subsystem" = "$want" ] || fail "the header's subsystem version is $subsystem, not $want" ;;
  imports-on-floor)
    # Every import is on the list of what the oldest Windows has (LIST);
    # entries marked "x86-64:" are for the 64-bit build only.
    list=$1
    if [ "$i686" = 1 ]; then
      allowed=$(sed -e 's/#.*//' -e '/^x86-64:/d' "$list")
    else
      allowed=$(sed -e 's/#.*//' -e 's/^x86-64://' "$list")
    fi
    allowed=$(awk 'NF == 2 { print tolower($1), $2 }' <<<"$allowed" | sort -u)
    found=$(imports | sort -u)
    [ -n "$found" ] || fail "no imports read from $exe"
    above=$(comm -23 <(echo "$found") <(echo "$allowed"))
    [ -z "$above" ] || fail "$(basename "$exe") imports what $(basename "$list") does not hold (look each up at" \
                            "run time, or add it once that Windows is known to have it):"$'\n'"$above" ;;
  hardened)
    # Random base, data never run, one image for every Terminal Services
    # session; a random base anywhere in the 64-bit space; and on i686 no
    # SEH handler in the image (no-seh proves that).
    flags=$(sed -n '/^DllCharacteristics/,/^[^[:space:]]/p' <<<"$private")
    want=(DYNAMIC_BASE NX_COMPAT TERMINAL_SERVICE_AWARE)
    if [ "$i686" = 1 ]; then want+=(NO_SEH); else want+=(HIGH_ENTROPY_VA); fi
    for flag in "${want[@]}"; do
      grep -qw "$flag" <<<"$flags" || fail "DllCharacteristics lacks $flag: $flags"
    done ;;
  relocations)
    # A random base needs the relocations: kept, and not marked stripped.
    grep -q 'relocations stripped' <<<"$headers$private" && fail "the relocations are stripped"
    size=$(awk '$2 == ".reloc" { print $3 }' <<<"$sections")
    [ -n "$size" ] && [ $((16#$size)) -gt 0 ] || fail "no .reloc section" ;;
  stack-protector)
    # Functions check their canaries: each check that fails calls the one
    # function that traps (a lone ud2, platform/win32/StackGuard.cpp). The
    # guard is drawn without the crypto provider, which libssp loads.
    checks=$($objdump -d "$exe" | awk '
      $0 ~ /\tud2/ { split($1, a, ":"); traps["0x" a[1]] = 1 }
      $0 ~ /\tcall +0x[0-9a-f]+$/ { calls[$NF]++ }
      END { n = 0; for (t in traps) n += calls[t]; print n }')
    [ "$checks" -gt 0 ] || fail "no function checks a stack canary"
    if imports | grep -q '^advapi32\.dll Crypt'; then fail "the guard is drawn through the crypto provider"; fi ;;
  no-seh)
    # True only when the image registers no SEH handler: it has no SafeSEH
    # table (.sxdata, or a load configuration to hold one), and nothing in
    # it touches the thread's handler chain at %fs:0, through which every
    # compiler and run-time links an SEH frame in (push %fs:0, then
    # mov %esp,%fs:0). The only use of %fs allowed is a read into a
    # register: the C run-time's look at its own thread block.
    [ "$i686" = 1 ] || fail "no-seh is a check of an i686 exe"
    if grep -q '\.sxdata' <<<"$sections"; then fail "the image has a SafeSEH table (.sxdata)"; fi
    config=$(awk '/Load Configuration Directory/ { print $3 }' <<<"$private")
    [ "$config" = 00000000 ] || fail "the image has a load configuration, which may hold SEH handlers"
    uses=$($objdump -d "$exe" | grep '%fs:' || true)
    others=$(grep -Ev '\smov\s+%fs:0x[0-9a-f]+,%e[a-z]{2}$' <<<"$uses" || true)
    [ -z "$others" ] || fail "the image uses the thread block other than by reading it, as an SEH frame's" \
                             "set-up does:"$'\n'"$others" ;;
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
  toolchain-packages)
    # toolchain.txt beside the exe names every Debian package that went into
    # it, as the build itself shows: the system headers its objects and its
    # libraries' were compiled from (ninja's record), and every program the
    # link ran and every file it read, seen by linking it again aside.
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
    [ -z "$missing" ] || fail "$dir/toolchain.txt does not name these packages, which went into the exe:"$'\n'"$missing" ;;
  *) echo "unknown check $check"; exit 2 ;;
esac
