#!/usr/bin/env bash
# Runs the contract's Windows test program in the e2e tests' Wine environment.
#
#   run-wine.sh ENV_SCRIPT WORKDIR LOADER EXE [ARGS...]
#   run-wine.sh check32
#
# LOADER is /usr/lib/wine/wine64 or the 32-bit /usr/lib/wine/wine. A kernel
# that refuses 32-bit programs makes the 32-bit run exit 77 (skipped), saying
# why; a missing loader or program is a failure.
set -u
WINE32=/usr/lib/wine/wine
SKIP=77

die() {
    echo "contract: $*" >&2
    exit 1
}

# 0 when this kernel runs 32-bit programs; 77, saying why, when it refuses them.
check32() {
    [ -x "$WINE32" ] || die "$WINE32 not found (apt-get install wine32:i386)"
    out=$("$WINE32" --version 2>&1) && return 0
    if grep -q 'Exec format error' <<<"$out"; then
        echo "SKIP: this machine's kernel refuses 32-bit programs ($WINE32: Exec format error)"
        return $SKIP
    fi
    die "$WINE32 --version failed: $out"
}

if [ "${1:-}" = check32 ]; then
    check32
    exit $?
fi
[ $# -ge 4 ] || die "usage: $0 ENV_SCRIPT WORKDIR LOADER EXE [ARGS...] | check32"
env_script=$1
work=$2
loader=$3
shift 3
[ -x "$loader" ] || die "$loader not found"
if [ "$loader" = "$WINE32" ]; then
    check32 || exit $?
fi
E2E_WINE=$loader exec sh "$env_script" run "$work" "$@"
