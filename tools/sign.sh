#!/usr/bin/env bash
# Signs the shipped exe with the publisher's certificate: Authenticode with
# SHA-256 (osslsigncode), time-stamped by the server given (RFC 3161), so
# that the signature outlives the certificate. The built exe stays as it is:
# the signed copy is written apart, and is kept only when taking its
# signature off gives back the built exe byte for byte.
#
#   tools/sign.sh --pkcs12 FILE [--pass-file FILE] [--timestamp URL] [--in EXE] [--out EXE]
#   tools/sign.sh --cert FILE --key FILE [--pass-file FILE] [--timestamp URL] [--in EXE] [--out EXE]
#
# --cert takes the certificate with its chain (PEM or DER), --key its private
# key; --pkcs12 both in one file. --pass-file holds the password of the key
# or of the PKCS#12 file. --in is build/win32/Uninstall.exe unless given,
# --out build/signed/Uninstall.exe. The key and its password are only read:
# keep them outside the repository (a key inside it that git would track is
# refused, so that it cannot be committed by mistake). What it needs is
# checked first, each missing piece named with what makes it; a failure is
# told in a sentence (a time-stamp server that does not answer, and why),
# without OpenSSL's trail, which stays in a log it names.
set -euo pipefail
export LC_ALL=C  # paths compared byte for byte, the tools' messages untranslated
# The physical path, as the key's is compared with it: a repository reached
# through a symbolic link is still the repository.
root=$(cd "$(dirname "$0")/.." && pwd -P)
usage() { sed -n '8,9s/^#   /usage: /p' "$0" >&2; exit 2; }
fail() { echo "sign.sh: $*" >&2; exit 1; }

in=$root/build/win32/Uninstall.exe out=$root/build/signed/Uninstall.exe
cert="" key="" pkcs12="" pass="" timestamp=""
[ $# -gt 0 ] || usage
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --cert) cert=$2 ;;
    --key) key=$2 ;;
    --pkcs12) pkcs12=$2 ;;
    --pass-file) pass=$2 ;;
    --timestamp) timestamp=$2 ;;
    --in) in=$2 ;;
    --out) out=$2 ;;
    *) usage ;;
  esac
  shift 2
done
command -v osslsigncode >/dev/null || fail "osslsigncode is missing (tools/install-deps.sh installs it)"
# The exe first: signing is the step after the build and its check.
if [ ! -f "$in" ]; then
  if [ "$in" = "$root/build/win32/Uninstall.exe" ]; then
    fail "there is no $in to sign: build it first (tools/build.sh windows), then check it (./test)"
  fi
  fail "there is no $in to sign"
fi
[ "$(head -c 2 "$in")" = MZ ] || fail "$in is not a Windows program"

# A secret in the work tree that git does not ignore could be committed.
refuse_tracked() {
  local file
  [ -n "$1" ] || return 0
  [ -f "$1" ] && [ -r "$1" ] || fail "cannot read $1"
  file=$(readlink -f "$1")
  case $file in
    "$root"/*)
      if ! git -C "$root" check-ignore -q "$file" 2>/dev/null && git -C "$root" rev-parse 2>/dev/null; then
        fail "$1 is inside the repository and not ignored by git: keep keys outside it"
      fi ;;
  esac
}
refuse_tracked "$key"
refuse_tracked "$pkcs12"
refuse_tracked "$pass"

signer=()
if [ -n "$pkcs12" ] && [ -z "$cert$key" ]; then
  signer=(-pkcs12 "$pkcs12")
elif [ -n "$cert" ] && [ -n "$key" ] && [ -z "$pkcs12" ]; then
  signer=(-certs "$cert" -key "$key")
else
  usage
fi
[ -z "$pass" ] || signer+=(-readpass "$pass")
[ -z "$timestamp" ] || signer+=(-ts "$timestamp")

mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$(dirname "$out")/sign.log
# osslsigncode reports each form it tried a key in before the one that
# reads, in OpenSSL's words; only its own lines say what failed.
if ! osslsigncode sign "${signer[@]}" -h sha256 -n "Trovamix Uninstaller" -in "$in" -out "$work/signed.exe" \
  >"$log" 2>&1; then
  said=$(grep -v ':error:' "$log" | grep -v '^$' | grep -vx 'Failed' || true)
  if grep -q '^HTTP failure' "$log"; then
    why=$(sed -n 's/.*:\(Connection refused\|Name or service not known\|Connection timed out\|No route to host\|Network is unreachable\|Temporary failure in name resolution\).*/\1/p' "$log" | head -n 1)
    status=$(sed -n 's/.*HTTP status \([0-9]*\).*/\1/p' "$log" | head -n 1)
    fail "the time-stamp server $timestamp did not answer (${why:-${status:+HTTP status }${status:-no usable answer}}):" \
      "check the URL with the certificate authority; nothing was signed (the tool's account: $log)"
  elif grep -q 'Wrong password' "$log"; then
    fail "the key could not be read: ${said%%$'\n'*}; a wrong password in ${pass:-(none given: --pass-file)}," \
      "or no private key in that file; nothing was signed (the tool's account: $log)"
  fi
  fail "osslsigncode could not sign $in: ${said:-see $log}"
fi
osslsigncode remove-signature -in "$work/signed.exe" -out "$work/unsigned.exe" >>"$log" 2>&1 ||
  fail "the signed copy's signature cannot be taken off again (the tool's account: $log)"
cmp -s "$work/unsigned.exe" "$in" || fail "the signed copy does not hold $in unchanged"
rm -f "$log"
mv -f "$work/signed.exe" "$out"
echo "signed: $out"
