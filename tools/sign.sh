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
# refused, so that it cannot be committed by mistake).
set -euo pipefail
export LC_ALL=C  # paths compared byte for byte, the tools' messages untranslated
# The physical path, as the key's is compared with it: a repository reached
# through a symbolic link is still the repository.
root=$(cd "$(dirname "$0")/.." && pwd -P)
usage() { sed -n '8,9s/^#   //p' "$0" >&2; exit 2; }

in=$root/build/win32/Uninstall.exe out=$root/build/signed/Uninstall.exe
cert="" key="" pkcs12="" pass="" timestamp=""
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
command -v osslsigncode >/dev/null || { echo "osslsigncode is missing (tools/install-deps.sh installs it)" >&2; exit 1; }

# A secret in the work tree that git does not ignore could be committed.
refuse_tracked() {
  local file
  [ -n "$1" ] || return 0
  [ -r "$1" ] || { echo "cannot read $1" >&2; exit 1; }
  file=$(readlink -f "$1")
  case $file in
    "$root"/*)
      if ! git -C "$root" check-ignore -q "$file" 2>/dev/null && git -C "$root" rev-parse 2>/dev/null; then
        echo "$1 is inside the repository and not ignored by git: keep keys outside it" >&2
        exit 1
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
osslsigncode sign "${signer[@]}" -h sha256 -n "Trovamix Uninstaller" -in "$in" -out "$work/signed.exe" >/dev/null
osslsigncode remove-signature -in "$work/signed.exe" -out "$work/unsigned.exe" >/dev/null
cmp -s "$work/unsigned.exe" "$in" || { echo "the signed copy does not hold $in unchanged" >&2; exit 1; }
mv -f "$work/signed.exe" "$out"
echo "signed: $out"
