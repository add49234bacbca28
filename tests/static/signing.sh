#!/usr/bin/env bash
# Signs a copy of an exe as a publisher would (tools/sign.sh), with a
# throwaway self-signed certificate made here, both ways the script takes
# one (certificate and key, a PKCS#12 file with a password); each signature
# verifies with that certificate as the only trust anchor, the exe as built
# is untouched and lies unchanged beneath the signature, and a copy changed
# after signing no longer verifies; a key inside the repository is refused
# however it is reached. What it lacks is told plainly: no exe built yet
# (it names the build), a key that does not read, a time-stamp server that
# does not answer (and why), none of them with OpenSSL's trail. Leaves the
# signed copy in WORK for an end-to-end run.
# Usage: signing.sh EXE WORK
set -euo pipefail
[ $# -eq 2 ] || { sed -n 's/^# Usage: /usage: /p' "$0" >&2; exit 2; }
# The tools' output untranslated (binutils translates objdump's).
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$1 work=$2
fail() { echo "$*"; exit 1; }
for tool in openssl osslsigncode; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
done
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# Valid for two days, for code signing only; never leaves this folder.
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj "/CN=Trovamix throwaway test signer" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
printf 'throwaway\n' >pass.txt
openssl pkcs12 -export -inkey key.pem -in cert.pem -passout file:pass.txt -out signer.p12

built=$(sha256sum <"$exe")
for way in "key --cert cert.pem --key key.pem" "pkcs12 --pkcs12 signer.p12 --pass-file pass.txt"; do
  name=${way%% *}
  read -ra options <<<"${way#* }"
  "$root/tools/sign.sh" "${options[@]}" --in "$exe" --out "$work/$name.exe" >/dev/null ||
    fail "signing with the $name failed"
  [ "$(sha256sum <"$exe")" = "$built" ] || fail "signing with the $name changed the exe it signed"
  report=$(osslsigncode verify -in "$name.exe" -CAfile cert.pem 2>&1) ||
    fail "the signature made with the $name does not verify:"$'\n'"$report"
  grep -q 'Message digest algorithm *: SHA256' <<<"$report" || fail "the $name's signature is not SHA-256:"$'\n'"$report"
  osslsigncode remove-signature -in "$name.exe" -out "$name.unsigned.exe" >/dev/null
  cmp "$name.unsigned.exe" "$exe" || fail "beneath the $name's signature the exe is not the one built"
done

# A key inside a repository that git does not ignore is refused, however
# the script and the key are reached: by the repository's own path or
# through a symbolic link to it; an ignored one is taken. A copy of the
# script in a repository of its own stands in for this one.
git init -q repo
mkdir repo/tools
cp "$root/tools/sign.sh" repo/tools/
cp key.pem repo/key.pem
cp key.pem repo/ignored.pem
echo ignored.pem >repo/.gitignore
ln -s repo link
for way in "repo repo/key.pem" "repo link/key.pem" "link repo/key.pem" "link link/key.pem"; do
  read -r script secret <<<"$way"
  if out=$("$script/tools/sign.sh" --cert cert.pem --key "$secret" --in "$exe" --out refused.exe 2>&1); then
    fail "$script/tools/sign.sh took the key $secret inside the repository"
  fi
  grep -q 'inside the repository and not ignored by git' <<<"$out" || fail "$script/tools/sign.sh on $secret: $out"
done
link/tools/sign.sh --cert cert.pem --key link/ignored.pem --in "$exe" --out ignored.exe >/dev/null ||
  fail "link/tools/sign.sh refused a key git ignores"

# What it lacks, each told in its own words and nothing of OpenSSL's. A
# copy of the script where nothing was built stands for a fresh clone.
echo wrong >wrong.txt
expect_refusal() {  # the words expected, then sign.sh's arguments
  local words=$1 out
  shift
  if out=$("$@" 2>&1); then fail "signing went ahead: $*"; fi
  grep -qF "$words" <<<"$out" || fail "signing with $* does not say \"$words\": $out"
  if grep -q ':error:\|DECODER\|asn1' <<<"$out"; then fail "signing with $* shows OpenSSL's trail: $out"; fi
}
expect_refusal "build it first (tools/build.sh windows)" repo/tools/sign.sh --cert cert.pem --key key.pem
expect_refusal "the time-stamp server http://127.0.0.1:1/ did not answer (Connection refused)" \
  "$root/tools/sign.sh" --cert cert.pem --key key.pem --in "$exe" --out refused.exe --timestamp http://127.0.0.1:1/
expect_refusal "a wrong password in wrong.txt" \
  "$root/tools/sign.sh" --pkcs12 signer.p12 --pass-file wrong.txt --in "$exe" --out refused.exe
expect_refusal "cannot read missing.pem" "$root/tools/sign.sh" --cert cert.pem --key missing.pem --in "$exe" --out refused.exe
[ ! -e refused.exe ] || fail "a refused signing left refused.exe"

# One byte of code changed after signing: the signature no longer holds.
cp key.exe tampered.exe
offset=$((16#$(x86_64-w64-mingw32-objdump -h tampered.exe | awk '$2 == ".text" { print $6 }') + 16))
byte=$(od -An -tu1 -j"$offset" -N1 tampered.exe | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 0xff)))" | dd of=tampered.exe bs=1 seek="$offset" conv=notrunc status=none
cmp -s tampered.exe key.exe && fail "the byte at $offset was not changed"
if osslsigncode verify -in tampered.exe -CAfile cert.pem >/dev/null 2>&1; then
  fail "a signed exe changed afterwards still verifies"
fi
mv key.exe Uninstall.exe
