#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages; does
# nothing when everything is there already.
set -euo pipefail
packages=(cmake make g++ libgtest-dev googletest
          g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
          wine64 wine32:i386 xvfb xauth x11-utils fonts-wine imagemagick
          clang clang-tidy cppcheck python3)
# wine32 (the loader that runs the shipped 32-bit exe) is an i386 package.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
