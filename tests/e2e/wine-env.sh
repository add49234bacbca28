#!/bin/sh
# The Wine environment of the end-to-end tests.
#
#   wine-env.sh setup   WORKDIR            start Xvfb and make a fresh prefix
#   wine-env.sh run     WORKDIR EXE ARGS   run a Windows program in it
#   wine-env.sh cleanup WORKDIR            stop the prefix's wineserver and Xvfb
#
# Everything lives in WORKDIR: prefix/, xvfb.pid, display, setup.log. The
# background processes (Xvfb, wineserver and Wine's own services) never keep
# the caller's stdout/stderr: they get /dev/null or a log file, so ctest's
# pipes close when this script ends. Missing tools are a failure, not a skip.
set -u

WINE=${E2E_WINE:-/usr/lib/wine/wine64}
WINESERVER=${E2E_WINESERVER:-/usr/lib/wine/wineserver}
XVFB=${E2E_XVFB:-Xvfb}

die() {
    echo "wine-env: $*" >&2
    exit 1
}

[ $# -ge 2 ] || die "usage: $0 setup|run|cleanup WORKDIR [EXE ARGS...]"
action=$1
work=$2
shift 2

prefix=$work/prefix
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs during wineboot.
export WINEDLLOVERRIDES="mscoree=;mshtml="

need_tools() {
    [ -x "$WINE" ] || die "wine64 not found at $WINE (apt-get install -y wine64 xvfb xauth fonts-wine)"
    [ -x "$WINESERVER" ] || die "wineserver not found at $WINESERVER"
    command -v "$XVFB" >/dev/null 2>&1 || die "Xvfb not found (apt-get install -y xvfb)"
}

stop_all() {
    if [ -d "$prefix" ]; then
        timeout 30 "$WINESERVER" -k </dev/null >/dev/null 2>&1
        timeout 30 "$WINESERVER" -w </dev/null >/dev/null 2>&1
    fi
    if [ -f "$work/xvfb.pid" ]; then
        pid=$(cat "$work/xvfb.pid")
        # Only the Xvfb that this rig started, by its recorded id.
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null &&
            grep -q Xvfb "/proc/$pid/cmdline" 2>/dev/null; then
            kill "$pid" 2>/dev/null
            i=0
            while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do
                sleep 0.1
                i=$((i + 1))
            done
            kill -9 "$pid" 2>/dev/null
        fi
        rm -f "$work/xvfb.pid"
    fi
    rm -f "$work/display"
}

case "$action" in
setup)
    need_tools
    mkdir -p "$work" || die "cannot make $work"
    stop_all
    rm -rf "$prefix"
    log=$work/setup.log
    : >"$log"

    # Xvfb on a free display; it writes the display number to fd 3 when ready.
    rm -f "$work/display.tmp"
    setsid "$XVFB" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
        3>"$work/display.tmp" </dev/null >>"$log" 2>&1 &
    echo $! >"$work/xvfb.pid"
    i=0
    while [ ! -s "$work/display.tmp" ] && [ $i -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    [ -s "$work/display.tmp" ] || { cat "$log" >&2; stop_all; die "Xvfb did not start"; }
    echo ":$(tr -d '\n' <"$work/display.tmp")" >"$work/display"
    rm -f "$work/display.tmp"
    export DISPLAY="$(cat "$work/display")"

    # The prefix, then a persistent wineserver for the whole run.
    timeout 180 "$WINE" wineboot -i </dev/null >>"$log" 2>&1 || { cat "$log" >&2; die "wineboot -i failed"; }
    timeout 60 "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >>"$log" 2>&1 ||
        { cat "$log" >&2; die "reg add failed"; }
    setsid "$WINESERVER" -p </dev/null >>"$log" 2>&1
    echo "wine-env: prefix $prefix ready on display $DISPLAY"
    ;;
run)
    need_tools
    [ $# -ge 1 ] || die "run: no program given"
    [ -f "$1" ] || die "program not found: $1"
    [ -d "$prefix" ] && [ -f "$work/display" ] || die "no Wine environment in $work (the setup test failed or did not run)"
    export DISPLAY="$(cat "$work/display")"
    out=$(mktemp "$work/run.XXXXXX") || die "mktemp failed"
    # Wine may start helpers that outlive the program: they get the file,
    # never our pipes.
    timeout -k 5 ${E2E_TIMEOUT:-150} "$WINE" "$@" </dev/null >"$out" 2>&1
    rc=$?
    tr -d '\r' <"$out"
    rm -f "$out"
    [ $rc -eq 124 ] && echo "wine-env: timed out" >&2
    exit $rc
    ;;
cleanup)
    stop_all
    echo "wine-env: stopped"
    ;;
*)
    die "unknown action $action"
    ;;
esac
