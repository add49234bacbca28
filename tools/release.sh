#!/usr/bin/env bash
# The release step before the build: sets the program's version (the one
# place it is stated, cmake/version.cmake), commits that, and tags the
# commit vVERSION. The tag's message is the release's change log: what
# every commit since the last release tag says it changed for a user. Then
# build, check and sign from a clean clone of the tag (README, Releasing).
#
#   tools/release.sh VERSION      VERSION: four numbers, as 1.2.1.0
#
# It refuses a work tree with changes not committed, a version that is not
# four numbers or is the one already set, and a tag that exists; it pushes
# nothing.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
usage() { sed -n 's/^#   \(tools\/release.sh .*\)/usage: \1/p' "$0" >&2; exit 2; }
fail() { echo "release.sh: $*" >&2; exit 1; }
[ $# -eq 1 ] || usage
version=$1 tag=v$1
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$version is not four numbers (as 1.2.1.0)"
git rev-parse --show-toplevel >/dev/null 2>&1 || fail "$root is not a git clone"
[ -z "$(git status --porcelain)" ] || fail "the work tree has changes not committed: commit or stash them first"
file=cmake/version.cmake
current=$(sed -n 's/^set(TROVAMIX_VERSION \([0-9.]*\))$/\1/p' "$file")
[ -n "$current" ] || fail "$file does not set TROVAMIX_VERSION as set(TROVAMIX_VERSION N.N.N.N)"
[ "$current" != "$version" ] || fail "the version is $version already"
! git rev-parse -q --verify "refs/tags/$tag" >/dev/null || fail "the tag $tag exists already"

# What changed since the last release tag (all of it before the first).
last=$(git describe --tags --abbrev=0 --match 'v[0-9]*' 2>/dev/null || true)
changes=$(git log --no-merges --format='- %s' ${last:+"$last"..}HEAD)
sed -i "s/^set(TROVAMIX_VERSION $current)\$/set(TROVAMIX_VERSION $version)/" "$file"
git commit -q -m "Version $version" -- "$file"
git tag -a "$tag" -F - <<NOTES
Trovamix Uninstaller $version

Changes since ${last:-the beginning}:
$changes
NOTES
echo "version $version committed and tagged $tag (from $current); its change log: git tag -n100 $tag"
echo "next: build, check and sign from a clean clone of $tag:"
echo "  git clone --branch $tag $root /tmp/trovamix-$version && cd /tmp/trovamix-$version"
echo "  tools/build.sh windows && ./test && tools/sign.sh --pkcs12 ... --timestamp URL"
