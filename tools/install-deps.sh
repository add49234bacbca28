#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages; does
# nothing when everything is there already. Where this kernel refuses 32-bit
# programs, it has them run under emulation (run32, below).
set -euo pipefail
[ $# -eq 0 ] || { echo "usage: tools/install-deps.sh   (no arguments; as root)" >&2; exit 2; }
export LC_ALL=C  # dpkg's and apt's answers untranslated
packages=(cmake ninja-build make g++ libgtest-dev googletest
          g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
          wine64 wine32:i386 xvfb xauth x11-utils fonts-wine imagemagick
          clang clang-tidy cppcheck python3 python3-pefile diffoscope osslsigncode openssl locales)
# wine32 (the loader that runs the shipped 32-bit exe) is an i386 package.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
missing() {  # packages...: those not installed
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
install() {  # [apt-get options...] packages...
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
mapfile -t wanted < <(missing "${packages[@]}")
if ((${#wanted[@]})); then
  echo "installing: ${wanted[*]}"
  install "${wanted[@]}"
fi
# The reproducibility check builds its second copy in a locale binutils
# translates into and one that lower-cases I to a dotless ı
# (tests/static/reproducible.sh). Enabled in /etc/locale.gen, so that an
# upgrade of the locales package makes them again.
made=()
for name in fr_FR.UTF-8 tr_TR.UTF-8; do
  locale -a | grep -qx "${name%.UTF-8}.utf8" || made+=("$name")
done
if ((${#made[@]})); then
  echo "making locales: ${made[*]}"
  for name in "${made[@]}"; do
    sed -i "s/^# *\($name UTF-8\)\$/\1/" /etc/locale.gen
    grep -qx "$name UTF-8" /etc/locale.gen || echo "$name UTF-8" >>/etc/locale.gen
  done
  locale-gen --keep-existing >/dev/null
fi

# The shipped exe is 32-bit, and so is the Wine loader that runs it. Some
# kernels refuse every 32-bit program ("Exec format error"); there QEMU's
# user-mode emulator runs them, registered with the kernel (binfmt_misc) as
# the interpreter of i386 programs. Bookworm's own QEMU (7.2) takes about
# 90 s to start each Wine program (it does not honour MAP_FIXED_NOREPLACE,
# so Wine's loader probes the address space 64 KiB at a time); the one in
# bookworm-backports (10.0) takes about 3 s. A second run changes nothing.
run32() {
  local binfmt=/proc/sys/fs/binfmt_misc status=0
  [ -e "$binfmt/qemu-i386" ] && return 0  # registered already (perhaps switched off by hand)
  # 77: refused; 0: they run; anything else is for the tests to report.
  "$(dirname "$0")/wine-env.sh" check32 >/dev/null 2>&1 || status=$?
  [ "$status" -eq 77 ] || return 0
  # Without root or binfmt_misc the win32 tests are reported as skipped.
  [ "$(id -u)" = 0 ] && grep -qw binfmt_misc /proc/filesystems || return 0
  [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt" || return 0
  local codename release=()
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [ "$codename" = bookworm ]; then
    if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
      printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' \
        'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' \
        >/etc/apt/sources.list.d/bookworm-backports.sources
    fi
    release=(-t bookworm-backports)
  fi
  if [ -n "$(missing qemu-user)" ] ||
    dpkg --compare-versions "$(dpkg-query -W -f='${Version}' qemu-user)" lt 1:8; then
    echo "installing: qemu-user ${release[*]}"
    install "${release[@]}" qemu-user
  fi
  # The i386 ELF header; "F" opens the interpreter now, so it is found
  # whatever the program's own view of the file system.
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
    >"$binfmt/register"
  echo "32-bit programs run under emulation (qemu-i386)"
}
run32
