#!/bin/sh
# Runs a link command with SOURCE_DATE_EPOCH set from the build's record
# (record-build.sh): GNU ld stamps the PE header with it in place of the
# clock's time, so that the same commit links to the same bytes.
# Usage: link-at-source-date.sh RECORD COMMAND...
# The linker's messages untranslated, whatever the caller's locale.
LC_ALL=C
export LC_ALL
[ $# -ge 2 ] || { echo "usage: link-at-source-date.sh RECORD COMMAND..." >&2; exit 2; }
record=$1
shift
SOURCE_DATE_EPOCH=$(cat "$record") || exit 1
export SOURCE_DATE_EPOCH
exec "$@"
