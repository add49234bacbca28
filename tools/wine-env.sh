#!/usr/bin/env bash
# The Wine environment that the demo (./run), the benchmark (bench/run) and
# the end-to-end tests run Windows programs in: a virtual display, a fresh
# prefix with its own persistent wineserver, windows that draw their frames.
#
#   wine-env.sh setup    WORKDIR [--user NAME] [--display DISPLAY] [--dpi DPI] [--from TEMPLATE] [--keep-desktop KEEPER]
#   wine-env.sh template WORKDIR [--user NAME]
#   wine-env.sh dpi      WORKDIR DPI
#   wine-env.sh env      WORKDIR
#   wine-env.sh run      WORKDIR [--wine32] PROGRAM ARGS...
#   wine-env.sh run      --allocated PARENT [--setup OPTION]... [--wine32] PROGRAM ARGS...
#   wine-env.sh check32
#   wine-env.sh cleanup  WORKDIR [--remove]
#   wine-env.sh stop-all PARENT [--remove]
#
# setup: starts Xvfb on a free display (or uses DISPLAY) and makes a fresh
#   prefix in WORKDIR/prefix. Wine names the prefix's Windows user after NAME
#   (default: $USER); every later call through this script uses the same
#   name, as Wine needs. With --dpi the prefix's display scale is DPI/96 (144
#   is 150 %) instead of 100 %. With --from the prefix is a copy of the one
#   `template` made in TEMPLATE (its user's), a few seconds instead of a new
#   prefix's twenty; a TEMPLATE not made yet, or made by another Wine or
#   another version of this script, is made first (once, whoever else waits
#   for it). With --keep-desktop the environment keeps one desktop for its
#   whole life, held by KEEPER (keepdesktop.exe, tests/wine/KeepDesktop.cpp),
#   which first makes a window there: no window, no environment.
# template: makes a prefix in WORKDIR/prefix for setup --from to copy, and
#   stops everything it started.
# dpi: sets the display scale of that prefix to DPI/96 and restarts its
#   wineserver, for the programs started after this.
# env: prints the environment of that prefix as export lines, for eval.
# run: runs a Windows program there with a time limit (WINE_ENV_TIMEOUT
#   seconds, 150 by default), under the 32-bit loader with --wine32. Exits
#   with the program's code, or 77 when this kernel refuses 32-bit programs.
#   What the desktop's processes said meanwhile follows the program's output.
#   With --allocated, the environment is the one in PARENT that ctest has
#   handed this test (its resource groups); one not set up in this run (or
#   whose desktop has ended) is set up first, with the --setup options (and
#   its keeper, the 64-bit build's keepdesktop.exe, given as one of them).
# check32: exits 0 when 32-bit programs run here, saying how (natively, or
#   under the emulation tools/install-deps.sh registers where the kernel
#   refuses them); 77 (saying why) when they do not.
# cleanup: stops that prefix's processes (its wineserver, and with it every
#   Wine process there: the desktop, its keeper, Wine's services) and the
#   Xvfb that setup started, by what setup recorded; with --remove, deletes
#   the prefix too (a prefix takes about 1.3 GB).
# stop-all: the same for every environment in PARENT at once (the
#   end-to-end tests': build/host/e2e), such as those an interrupted run
#   left; with --remove, deletes their prefixes, but not a template's.
#
# Wine's own diagnostics (err+winediag) are in every program's output; a
# WINEDEBUG of the caller's adds to them (WINEDEBUG=+relay, ...). Background
# processes (Xvfb, wineserver, Wine's services) never keep the caller's
# stdout/stderr, so a caller reading them through a pipe (ctest) is not held
# up. Missing tools are a failure, never a skip.
set -u

WINE64=/usr/lib/wine/wine64
WINE32=/usr/lib/wine/wine
WINESERVER=/usr/lib/wine/wineserver
SKIP=77

die() {
    echo "wine-env: $*" >&2
    exit 1
}

# The synopsis above, for a call that lacks what it needs.
usage() {
    [ $# -eq 0 ] || echo "wine-env: $*" >&2
    sed -n 's/^#   \(wine-env.sh .*\)/usage: \1/p' "$0" >&2
    exit 2
}

need_tools() {
    local tool
    for tool in "$WINE64" "$WINESERVER"; do
        [ -x "$tool" ] || die "$tool not found (tools/install-deps.sh installs it)"
    done
}

# A kernel built without 32-bit support refuses every i386 program with
# "Exec format error"; the 32-bit Wine loader is one. Where an emulator is
# registered for them, it runs them instead.
EMULATOR32=/proc/sys/fs/binfmt_misc/qemu-i386
emulated32() { [ "$(head -n 1 "$EMULATOR32" 2>/dev/null)" = enabled ]; }
check32() {
    [ -x "$WINE32" ] || die "$WINE32 not found (tools/install-deps.sh installs wine32:i386)"
    local out
    # The system's error message untranslated, for the grep below.
    out=$(LC_ALL=C bash -c 'exec "$0" --version' "$WINE32" 2>&1) && return 0
    if grep -q 'Exec format error' <<<"$out"; then
        echo "SKIP: this machine's kernel refuses 32-bit programs ($WINE32: Exec format error), and no" \
            "emulator could be registered for them (tools/install-deps.sh does that as root, where the" \
            "kernel has binfmt_misc)"
        return $SKIP
    fi
    die "$WINE32 --version failed: $out"
}


# The prefix's environment, as recorded by setup.
load_env() {
    [ -f "$work/display" ] && [ -f "$work/user" ] && { [ "$action" = setup ] || [ "$action" = template ] || [ -f "$work/ready" ]; } ||
        die "no Wine environment in $work (its setup failed or did not run)"
    # Wine's own diagnostics, such as why a window cannot be made, and what
    # the caller asks for besides.
    export WINEPREFIX=$prefix WINEDEBUG=-all,err+winediag${CALLERS_WINEDEBUG:+,$CALLERS_WINEDEBUG}
    # No Mono or Gecko installer dialogs.
    export WINEDLLOVERRIDES="mscoree=;mshtml="
    # Wine takes its Windows language and code pages from the locale: every
    # prefix here is English with the Western code page, whatever the
    # caller's locale (a French one names the system menu's Close "Fermer").
    export LC_ALL=C.UTF-8
    DISPLAY=$(cat "$work/display")
    USER=$(cat "$work/user")
    export DISPLAY USER
}

# Whether a process runs, its name matching (one that has ended may linger
# as a zombie).
running() {  # pid, name pattern
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) && [[ $stat =~ ^[0-9]+\ \($2\)\ [^ZX] ]]
}

# Ends a process by the id a file recorded, if it is still the program
# recorded there (an id is reused once its process has gone).
end_recorded() {  # pid file, name pattern
    local pid i=0
    pid=$(cat "$1" 2>/dev/null) || return 0
    if [[ $pid =~ ^[0-9]+$ ]] && running "$pid" "$2"; then
        kill "$pid" 2>/dev/null
        while running "$pid" "$2" && [ $i -lt 50 ]; do
            sleep 0.1
            i=$((i + 1))
        done
        kill -9 "$pid" 2>/dev/null
    fi
    rm -f "$1"
}

# Ends everything an environment runs, by what its setup recorded: the
# prefix's own wineserver (asked through that prefix; every Wine process
# there ends with it: the desktop, its keeper, Wine's services, programs
# left over), then the keeper and the Xvfb by their ids.
stop_env() {  # workdir
    local dir=$1
    if [ -d "$dir/prefix" ]; then
        WINEPREFIX=$dir/prefix timeout 30 "$WINESERVER" -k </dev/null >/dev/null 2>&1
        WINEPREFIX=$dir/prefix timeout 30 "$WINESERVER" -w </dev/null >/dev/null 2>&1
    fi
    end_recorded "$dir/desktop.pid" 'keepdesktop\.exe'
    end_recorded "$dir/xvfb.pid" 'Xvfb'
    rm -f "$dir/display" "$dir/ready"
}
stop_all() { stop_env "$work"; }

start_xvfb() {  # log
    command -v Xvfb >/dev/null 2>&1 || die "Xvfb not found (tools/install-deps.sh installs xvfb)"
    local i=0
    rm -f "$work/display.tmp"
    # Xvfb writes the number of the free display it took once it is ready.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
        3>"$work/display.tmp" </dev/null >>"$1" 2>&1 &
    echo $! >"$work/xvfb.pid"
    while [ ! -s "$work/display.tmp" ] && [ $i -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    [ -s "$work/display.tmp" ] || { cat "$1" >&2; stop_all; die "Xvfb did not start"; }
    echo ":$(tr -d '\n' <"$work/display.tmp")" >"$work/display"
    rm -f "$work/display.tmp"
}

# The persistent wineserver, once the last one has ended: while it runs, a
# new one refuses to start (exit 2).
start_server() {  # log
    timeout 60 "$WINESERVER" -w </dev/null >/dev/null 2>&1
    setsid "$WINESERVER" -p </dev/null >>"$1" 2>&1 || { cat "$1" >&2; die "the persistent wineserver did not start"; }
}

# One desktop for the environment's whole life. Wine ends a desktop's
# process (explorer /desktop) about a second after the last program that
# used it, and the next program starts one anew; a start that fails leaves a
# desktop without a display driver, where that program and the next can
# make no window. A program that stays (the keeper) holds the one desktop,
# made and checked once: the keeper says so when it has made a window there.
keep_desktop() {  # keeper
    local log=$work/desktop.log i=0
    [ -f "$1" ] || die "the desktop's keeper $1 is not there (it is built with the Windows test programs)"
    : >"$log"
    setsid "$WINE64" "$1" </dev/null >>"$log" 2>&1 &
    echo $! >"$work/desktop.pid"
    until grep -q '^keepdesktop: a window was made' "$log"; do
        running "$(cat "$work/desktop.pid")" '.*' ||
            { tr -d '\r' <"$log" >&2; die "the desktop is broken: its keeper made no window there"; }
        [ $i -lt 600 ] || { tr -d '\r' <"$log" >&2; die "the desktop's keeper made no window within 60 s"; }
        sleep 0.1
        i=$((i + 1))
    done
}

# Whether the environment's desktop is still held: its keeper, if it has
# one, runs.
desktop_kept() { [ ! -f "$work/desktop.pid" ] || running "$(cat "$work/desktop.pid")" 'keepdesktop\.exe'; }

set_dpi() {  # dpi, log
    [[ $1 =~ ^[1-9][0-9]*$ ]] || die "not a DPI: $1"
    timeout 60 "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        </dev/null >>"$2" 2>&1 || { cat "$2" >&2; die "reg add LogPixels failed"; }
    # Wine reads the scale when its desktop starts: only a new wineserver
    # (this prefix's) brings the desktop up again at the new scale.
    timeout 30 "$WINESERVER" -k </dev/null >/dev/null 2>&1
    timeout 30 "$WINESERVER" -w </dev/null >/dev/null 2>&1
}

# Makes the prefix with its first user, and the settings every prefix here
# has: with no window manager, Wine draws captions and frames only when told.
make_prefix() {  # log
    timeout 180 "$WINE64" wineboot -i </dev/null >>"$1" 2>&1 || { cat "$1" >&2; die "wineboot -i failed"; }
    timeout 60 "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >>"$1" 2>&1 ||
        { cat "$1" >&2; die "reg add failed"; }
}

# What a template was made by: the Wine that made it and this script. One
# made by another is made again before it is copied.
maker() { printf '%s %s\n' "$("$WINE64" --version 2>/dev/null)" "$(md5sum <"$0" | cut -d' ' -f1)"; }

# A template in TEMPLATE made by this Wine and this script, made now (once:
# a second caller waits for the first) when it is not.
ensure_template() {  # template dir
    mkdir -p "$1" || die "cannot make $1"
    (
        flock -w 600 9 || die "waited 600 s for the template in $1"
        [ -f "$1/template" ] && [ "$(cat "$1/template")" = "$(maker)" ] && exit 0
        "$0" template "$1" >&2 || exit 1
    ) 9>"$1.lock" || die "no prefix template in $1"
}

# The caller's WINEDEBUG, added to Wine's own diagnostics (a child call of
# this script sees the one already added, and adds nothing).
CALLERS_WINEDEBUG=${WINE_ENV_CALLERS_WINEDEBUG-${WINEDEBUG:-}}
export WINE_ENV_CALLERS_WINEDEBUG=$CALLERS_WINEDEBUG

[ $# -ge 1 ] || usage "no action given"
action=$1
shift
case $action in
check32)
    check32 || exit $?
    if emulated32; then echo "32-bit programs run under emulation (qemu-i386)"; else echo "32-bit programs run natively"; fi
    exit 0
    ;;
stop-all)
    [ $# -ge 1 ] || usage "stop-all: no PARENT given"
    parent=$1 remove=
    [ $# -lt 2 ] || { [ "$2" = --remove ] && [ $# -eq 2 ]; } || usage "stop-all: unknown option $2"
    [ $# -lt 2 ] || remove=1
    [ -d "$parent" ] || { echo "wine-env: no environments in $parent"; exit 0; }
    # Every environment at once: each takes a few seconds to stop.
    stopped=0
    for dir in "$parent"/*/; do
        dir=${dir%/}
        [ -f "$dir/user" ] || [ -f "$dir/xvfb.pid" ] || [ -d "$dir/prefix" ] || continue
        (
            stop_env "$dir"
            # A template stays for the next run; one not finished goes.
            if [ -n "$remove" ] && [ ! -f "$dir/template" ]; then rm -rf "$dir/prefix"; fi
        ) &
        stopped=$((stopped + 1))
    done
    wait
    echo "wine-env: $stopped environments in $parent stopped${remove:+, their prefixes removed}"
    exit 0
    ;;
setup | template | dpi | env | run | cleanup) ;;
*) usage "unknown action $action" ;;
esac
[ $# -ge 1 ] || usage "$action: no WORKDIR given"
# ctest hands a test one of the environments as a resource (the resource
# file in build/host, tests/host.cmake): its group names it. One not set up
# in this run is set up now.
setup_args=()
if [ "$action" = run ] && [ "$1" = --allocated ]; then
    [ $# -ge 2 ] || usage "run --allocated: no PARENT given"
    [ -n "${CTEST_RESOURCE_GROUP_0:-}" ] || die "run --allocated: ctest handed this test no Wine environment;" \
        "run it through ctest in the host build, which hands the environments out: ctest --test-dir $(cd "$(dirname "$0")/.." && pwd)/build/host -R NAME"
    group=CTEST_RESOURCE_GROUP_0_${CTEST_RESOURCE_GROUP_0^^}
    allocated=${!group:-}
    allocated=${allocated#id:}
    parent=$2
    shift 2
    while [ "${1:-}" = --setup ]; do
        [ $# -ge 2 ] || usage "run --allocated: --setup needs an option"
        setup_args+=("$2")
        shift 2
    done
    set -- "$parent/${allocated%%,*}" "$@"
fi
work=$(mkdir -p "$1" && cd "$1" && pwd) || die "cannot make $1"
shift
prefix=$work/prefix

case "$action" in
setup | template)
    user=${USER:-$(id -un)}
    display=
    dpi=
    from=
    keeper=
    while [ $# -gt 0 ]; do
        case $1 in
        --user | --keep-desktop | --display | --dpi | --from) [ $# -ge 2 ] || usage "$action: $1 needs a value" ;;&
        --user) user=$2; shift 2 ;;
        --keep-desktop) [ "$action" = setup ] || die "template: no --keep-desktop"; keeper=$2; shift 2 ;;
        --display) [ "$action" = setup ] || die "template: no --display"; display=$2; shift 2 ;;
        --dpi) [ "$action" = setup ] || die "template: no --dpi"; dpi=$2; shift 2 ;;
        --from) [ "$action" = setup ] || die "template: no --from"; from=$2; shift 2 ;;
        *) usage "$action: unknown option $1" ;;
        esac
    done
    need_tools
    stop_all
    rm -rf "$prefix" "$work/template"
    log=$work/setup.log
    : >"$log"
    if [ -n "$from" ]; then
        ensure_template "$from"
        user=$(cat "$from/user")
        cp -a "$from/prefix" "$prefix" || die "cannot copy the prefix of $from"
    fi
    printf '%s\n' "$user" >"$work/user"
    if [ -n "$display" ]; then echo "$display" >"$work/display"; else start_xvfb "$log"; fi
    load_env
    # A failed setup leaves nothing running.
    trap '[ -f "$work/ready" ] || [ -f "$work/template" ] || stop_all' EXIT
    [ -n "$from" ] || make_prefix "$log"
    [ -d "$prefix/drive_c/users/$user" ] || die "the prefix has no profile folder for the user $user"
    if [ "$action" = template ]; then
        # Copied whole: its wineserver has written the registry out and gone.
        timeout 60 "$WINESERVER" -w </dev/null >/dev/null 2>&1
        stop_all
        maker >"$work/template"
        echo "wine-env: prefix template $prefix (Windows user $user) made"
        exit 0
    fi
    [ -z "$dpi" ] || set_dpi "$dpi" "$log"
    start_server "$log"
    [ -z "$keeper" ] || keep_desktop "$keeper"
    : >"$work/ready"
    echo "wine-env: prefix $prefix (Windows user $user) ready on display $DISPLAY${keeper:+, its desktop kept}"
    ;;
dpi)
    [ $# -eq 1 ] || usage "dpi: give the DPI"
    need_tools
    load_env
    [ ! -f "$work/desktop.pid" ] || die "dpi: the desktop of $work is kept, and would be lost"
    set_dpi "$1" "$work/setup.log"
    start_server "$work/setup.log"
    echo "wine-env: prefix $prefix at $1 DPI"
    ;;
env)
    load_env
    for name in WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL DISPLAY USER; do
        printf 'export %s=%q\n' "$name" "${!name}"
    done
    printf 'export WINE64=%q WINE32=%q\n' "$WINE64" "$WINE32"
    ;;
run)
    wine=$WINE64
    if [ "${1:-}" = --wine32 ]; then
        shift
        check32 || exit $?
        wine=$WINE32
    fi
    need_tools
    [ $# -ge 1 ] || usage "run: no PROGRAM given"
    [ -f "$1" ] || die "program not found: $1"
    # This run's own environment, set up by the first entry that has it.
    if ((${#setup_args[@]})) && { [ ! -f "$work/ready" ] || ! desktop_kept; }; then
        began=$(date +%s)
        if [ -f "$work/ready" ]; then why="its desktop had ended"; else why="not set up in this run yet"; fi
        echo "wine-env: setting up the environment $work ($why)"
        "$0" setup "$work" "${setup_args[@]}" || exit 1
        echo "wine-env: set up in $(($(date +%s) - began)) s"
    fi
    load_env
    desktop_kept || { tr -d '\r' <"$work/desktop.log" >&2; die "the desktop of $work has ended (its keeper is gone)"; }
    said=$(stat -c %s "$work/desktop.log" 2>/dev/null || echo 0)
    out=$(mktemp "$work/run.XXXXXX") || die "mktemp failed"
    # Wine may start helpers that outlive the program: they get the file,
    # never our pipes.
    timeout -k 5 "${WINE_ENV_TIMEOUT:-150}" "$wine" "$@" </dev/null >"$out" 2>&1
    rc=$?
    tr -d '\r' <"$out"
    rm -f "$out"
    # What the desktop's processes (its keeper, explorer) said meanwhile.
    [ ! -f "$work/desktop.log" ] || tail -c +$((said + 1)) "$work/desktop.log" | tr -d '\r' | sed 's/^/desktop: /'
    desktop_kept || echo "wine-env: the desktop of $work ended during this run (its keeper is gone)" >&2
    [ $rc -eq 124 ] && echo "wine-env: timed out" >&2
    exit $rc
    ;;
cleanup)
    [ $# -eq 0 ] || [ "$1" = --remove ] || usage "cleanup: unknown option $1"
    stop_all
    if [ "${1:-}" = --remove ]; then
        rm -rf "$prefix" "$work/template"
        echo "wine-env: stopped and removed"
    else
        echo "wine-env: stopped"
    fi
    ;;
esac
