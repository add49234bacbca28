#!/usr/bin/env bash
# cppcheck over the program's sources; any finding fails.
set -euo pipefail
export LC_ALL=C  # the same findings, in the same words, in every locale
cd "$(dirname "$0")/../.."
cppcheck --quiet --enable=warning,style,performance,portability --std=c++17 --library=windows \
  --error-exitcode=1 --inline-suppr -I src --suppress=missingIncludeSystem src
