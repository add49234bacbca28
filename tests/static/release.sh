#!/usr/bin/env bash
# tools/release.sh in a repository of its own with the script and the
# version's file: it sets the version, commits it and tags the commit with
# the change log since the last release tag; it refuses a dirty work tree, a
# version that is not four numbers, the version already set and a tag that
# exists, changing nothing then.
# Usage: release.sh SOURCE_DIR WORK
set -euo pipefail
export LC_ALL=C
[ $# -eq 2 ] || { sed -n 's/^# Usage: /usage: /p' "$0" >&2; exit 2; }
source=$1 work=$2
fail() { echo "$*"; exit 1; }
rm -rf "$work"
mkdir -p "$work/repo/tools" "$work/repo/cmake"
cp "$source/tools/release.sh" "$work/repo/tools/"
cp "$source/cmake/version.cmake" "$work/repo/cmake/"
cd "$work/repo"
git init -q
export GIT_AUTHOR_NAME=Tester GIT_AUTHOR_EMAIL=tester@example.invalid
export GIT_COMMITTER_NAME=Tester GIT_COMMITTER_EMAIL=tester@example.invalid
sed -i 's/^set(TROVAMIX_VERSION .*)$/set(TROVAMIX_VERSION 1.0.0.0)/' cmake/version.cmake
git add -A && git commit -qm "The first release's work"
git tag -a v1.0.0.0 -m "Trovamix Uninstaller 1.0.0.0"
echo a >a.txt && git add a.txt && git commit -qm "The box names what stayed"
echo b >b.txt && git add b.txt && git commit -qm "The window keeps its size"

refused() {  # words, arguments
  local words=$1 out before
  shift
  before=$(git rev-parse HEAD; git tag; cat cmake/version.cmake)
  if out=$(tools/release.sh "$@" 2>&1); then fail "release.sh $* went ahead: $out"; fi
  grep -qF "$words" <<<"$out" || fail "release.sh $* does not say \"$words\": $out"
  [ "$(git rev-parse HEAD; git tag; cat cmake/version.cmake)" = "$before" ] || fail "release.sh $* changed the repository"
}
refused "usage: tools/release.sh VERSION"
refused "1.1 is not four numbers" 1.1
refused "the version is 1.0.0.0 already" 1.0.0.0
echo c >c.txt
refused "changes not committed" 1.1.0.0
rm c.txt

tools/release.sh 1.1.0.0 >/dev/null || fail "release.sh 1.1.0.0 failed"
grep -qx 'set(TROVAMIX_VERSION 1.1.0.0)' cmake/version.cmake || fail "the version was not set: $(cat cmake/version.cmake)"
[ "$(git log -1 --format=%s)" = "Version 1.1.0.0" ] || fail "no commit of the version: $(git log -1 --format=%s)"
[ "$(git rev-parse v1.1.0.0^{commit})" = "$(git rev-parse HEAD)" ] || fail "the tag is not on the version's commit"
notes=$(git tag -l --format='%(contents)' v1.1.0.0)
expected="Trovamix Uninstaller 1.1.0.0

Changes since v1.0.0.0:
- The window keeps its size
- The box names what stayed"
[ "$notes" = "$expected" ] || fail "the tag's change log is"$'\n'"$notes"$'\n'"not"$'\n'"$expected"
git tag v2.0.0.0 HEAD~1
refused "the tag v2.0.0.0 exists already" 2.0.0.0
echo "release.sh sets the version, commits and tags it with the change log, and refuses what it must"
