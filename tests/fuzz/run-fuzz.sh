#!/usr/bin/env bash
# Runs one fuzz target for a while: new inputs go to a scratch corpus under
# the build folder, the seeds in the repo are only read.
#   run-fuzz.sh <fuzz build dir> <settings|registry|walk> [seconds]
set -euo pipefail
[ $# -ge 2 ] || { sed -n 's/^#   \(run-fuzz.sh .*\)/usage: \1/p' "$0" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd) target=$2 seconds=${3:-30}
scratch=$build/corpus-$target
mkdir -p "$scratch"
cd "$build"
"./fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "$scratch" "$here/corpus/$target"
