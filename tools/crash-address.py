#!/usr/bin/python3
"""Turns the address in a crash report into the function it lies in.

The error report of a release's exe names the module and the offset of the
fault in it ("Exception EAccessViolation in module Uninstall.exe at
00004A2F."). The release's symbols copy (Uninstall.symbols.exe, built
beside Uninstall.exe by the same link, its code the same bytes, its
symbols kept) tells which function holds that offset:

    crash-address.py SYMBOLS_EXE OFFSET...

OFFSET is hex as the report prints it (00004A2F, or 0x4A2F). Prints, for
each, the function and how far into it the offset lies, or what else
holds it (another section, or nothing of the exe's).
"""
import subprocess
import sys

import pefile

NM = {pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]: "i686-w64-mingw32-nm",
      pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]: "x86_64-w64-mingw32-nm"}


def usage():
    print(__doc__.split("\n\n")[2].strip().replace("crash-address.py", "usage: crash-address.py", 1),
          file=sys.stderr)
    sys.exit(2)


def functions(path, machine):
    """The exe's code symbols, (address, name), in order of address."""
    listing = subprocess.run([NM[machine], "--defined-only", "--numeric-sort", "--demangle", path],
                             capture_output=True, text=True, check=True, env={"LC_ALL": "C", "PATH": "/usr/bin:/bin"})
    found = []
    for line in listing.stdout.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in ("t", "T") and not parts[2].startswith("."):
            found.append((int(parts[0], 16), parts[2]))
    return found


def main():
    if len(sys.argv) < 3:
        usage()
    path = sys.argv[1]
    try:
        offsets = [int(text, 16) for text in sys.argv[2:]]
    except ValueError:
        usage()
    image = pefile.PE(path, fast_load=True)
    if image.FILE_HEADER.Machine not in NM:
        sys.exit(f"{path}: not an i686 or x86-64 exe")
    if not image.FILE_HEADER.NumberOfSymbols:
        sys.exit(f"{path} has no symbols: give the release's Uninstall.symbols.exe, not the shipped exe")
    base = image.OPTIONAL_HEADER.ImageBase
    code = functions(path, image.FILE_HEADER.Machine)
    for offset in offsets:
        section = next((s for s in image.sections
                        if s.VirtualAddress <= offset < s.VirtualAddress + max(s.Misc_VirtualSize, 1)), None)
        where = f"+0x{offset:X} (address 0x{base + offset:X})"
        if section is None:
            print(f"{where}: in no section of the exe")
            continue
        name = section.Name.rstrip(b"\0").decode(errors="replace")
        before = [entry for entry in code if entry[0] <= base + offset]
        if name != ".text" or not before:
            print(f"{where}: in {name}, not in a function")
            continue
        address, function = before[-1]
        print(f"{where}: in {function}, 0x{base + offset - address:X} bytes in")
    return 0


if __name__ == "__main__":
    sys.exit(main())
