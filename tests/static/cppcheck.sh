#!/usr/bin/env bash
# cppcheck over the program's sources; any finding fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
cppcheck --quiet --enable=warning,style,performance,portability --std=c++17 --library=windows \
  --error-exitcode=1 --inline-suppr -I src --suppress=missingIncludeSystem src
