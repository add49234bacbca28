#!/usr/bin/env bash
# The layout every text file keeps (.editorconfig): no tabs, no blanks at a
# line's end, LF line ends, a final newline; and clang-format, as
# .clang-format sets it, leaves src/ and tests/ as they are. Prints each
# place that breaks a rule and exits 1.
# Usage: layout.sh [SOURCE_DIR]
set -euo pipefail
export LC_ALL=C
cd "${1:-$(dirname "$0")/../..}"
if git rev-parse --show-toplevel >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files)
else
  mapfile -t files < <(find . \( -path ./build -o -path ./.git \) -prune -o -type f -print | sed 's|^\./||' | sort)
fi
# The fuzz targets' seeds are bytes, not text.
texts=()
for file in "${files[@]}"; do
  case $file in tests/fuzz/corpus/*) continue ;; esac
  [ -f "$file" ] && grep -qI . "$file" && texts+=("$file")
done
problems=$(
  grep -nP '\t' "${texts[@]}" | sed 's/$/   <- a tab/' || true
  grep -nE '[[:space:]]+$' "${texts[@]}" | grep -v $'\r$' | sed 's/$/   <- blanks at the end/' || true
  grep -lP '\r$' "${texts[@]}" | sed 's/$/: CR LF line ends/' || true
  for file in "${texts[@]}"; do
    [ ! -s "$file" ] || [ -z "$(tail -c 1 "$file")" ] || echo "$file: no newline at the end"
  done
)
mapfile -t sources < <(printf '%s\n' "${texts[@]}" | grep -E '^(src|tests)/.*\.(cpp|h)$')
formatted=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1) || problems+=$'\n'"clang-format would change:"$'\n'"$formatted"
if [ -n "$problems" ]; then
  echo "$problems"
  exit 1
fi
echo "${#texts[@]} text files keep the layout; clang-format leaves ${#sources[@]} sources as they are"
