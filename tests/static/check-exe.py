#!/usr/bin/python3
"""Checks of an exe's file that need no Windows: its kind, its subsystem,
that it needs no DLL beyond the system's own, its resources and manifest;
that its header and imports keep to the oldest Windows it is for, that it is
hardened, and that it is stamped with its commit's time.

    check-exe.py EXE CHECK [ARGUMENT]
    check-exe.py EXE parts FOLDER
    check-exe.py SYMBOLS_EXE symbols-of EXE

The file is read as data with pefile (Debian's, for the system's Python);
only the checks of the machine code read objdump's disassembly. `parts`
writes the exe's parts into FOLDER, a file each (the headers' fields, each
section, each resource), for diffoscope to tell which two builds differ in.
"""
import os
import re
import subprocess
import sys

import pefile

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "advapi32.dll", "ole32.dll",
               "msvcrt.dll", "comctl32.dll"}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def need(holds, text):
    if not holds:
        print(text)
        sys.exit(1)


def i686(pe):
    return pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]


def imports(pe):
    """Each function imported, as "dll function" (the DLL in lower case), or
    "dll #ordinal"."""
    return {f"{dll.dll.decode().lower()} {item.name.decode() if item.name else f'#{item.ordinal}'}"
            for dll in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []) for item in dll.imports}


def directory(pe, name):
    return pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_" + name]]


def sections(pe):
    return {section.Name.rstrip(b"\0").decode(): section for section in pe.sections}


def resources(pe):
    """{(type, name, language): bytes}, a name as text or a number."""
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    return {(kind.id, str(name.name) if name.name else name.id, language.id):
            pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
            for kind in (root.entries if root else []) for name in kind.directory.entries
            for language in name.directory.entries}


def manifest(pe):
    texts = [data for (kind, name, _), data in resources(pe).items() if (kind, name) == (RT_MANIFEST, 1)]
    need(len(texts) == 1, "the exe has no manifest (resource 24, #1)")
    return texts[0].decode("utf-8")


def disassembly(pe):
    """As binutils prints it untranslated."""
    return subprocess.run(["x86_64-w64-mingw32-objdump", "-d", pe.path], env=dict(os.environ, LC_ALL="C"),
                          capture_output=True, text=True, check=True).stdout


def resources_check(pe, icon_file):
    # The icon the build drew (tools/make-icon.py): one group, MAINICON, of
    # one image, the drawn one; a version block; the manifest.
    found = resources(pe)
    groups = [name for (kind, name, _) in found if kind == RT_GROUP_ICON]
    need(groups == ["MAINICON"], f"the icon groups are {groups}, not MAINICON alone")
    group = next(data for (kind, _, _), data in found.items() if kind == RT_GROUP_ICON)
    need(int.from_bytes(group[4:6], "little") == 1, "MAINICON holds more or fewer images than one")
    image = int.from_bytes(group[18:20], "little")
    with open(icon_file, "rb") as ico:
        drawn = ico.read()
    size, offset = int.from_bytes(drawn[14:18], "little"), int.from_bytes(drawn[18:22], "little")
    need([data for (kind, name, _), data in found.items() if (kind, name) == (RT_ICON, image)] ==
         [drawn[offset:offset + size]], f"MAINICON's image is not the one in {icon_file}")
    need(any(kind == RT_VERSION for (kind, _, _) in found), "the exe has no version block")
    manifest(pe)


def manifest_holds(pe, *parts):
    text = manifest(pe)
    for part in parts:
        need(part in text, f"the manifest lacks {part}")
    return text


def dpi_aware(pe):
    # Per-monitor v2, the older form for systems without it, and still no
    # elevation.
    manifest_holds(pe, '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">'
                       'PerMonitorV2, PerMonitor</dpiAwareness>',
                   '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>',
                   '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>')


def compatibility(pe):
    # Every Windows from Vista to 10 and 11 is declared (Vista, 7, 8, 8.1,
    # 10 and 11, in that order), so that each runs the program in its own
    # current context; no code page is asked for: the catalog's caption is
    # matched in the catalog's own.
    text = manifest_holds(pe, '<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">', *(
        f'<supportedOS Id="{{{guid}}}"/>' for guid in (
            "e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
            "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
            "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a")))
    need("activeCodePage" not in text, "the manifest asks for a code page")


def floor_header(pe, want):
    # The OS and subsystem versions are the floor's (MAJOR.MINOR).
    header = pe.OPTIONAL_HEADER
    for what, major, minor in (("OS", header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion),
                               ("subsystem", header.MajorSubsystemVersion, header.MinorSubsystemVersion)):
        need(f"{major}.{minor}" == want, f"the header's {what} version is {major}.{minor}, not {want}")


def imports_on_floor(pe, floor_list):
    # Every import is on the list of what the oldest Windows has; entries
    # marked "x86-64:" are for the 64-bit build only.
    allowed = set()
    with open(floor_list, encoding="utf-8") as listing:
        for line in listing:
            line = line.split("#", 1)[0].strip()
            if line.startswith("x86-64:"):
                if i686(pe):
                    continue
                line = line[len("x86-64:"):]
            words = line.split()
            if len(words) == 2:
                allowed.add(f"{words[0].lower()} {words[1]}")
    found = imports(pe)
    need(found, f"no imports read from {pe.path}")
    need(not found - allowed, f"{os.path.basename(pe.path)} imports what {os.path.basename(floor_list)} does not "
         "hold (look each up at run time, or add it once that Windows is known to have it):\n" +
         "\n".join(sorted(found - allowed)))


def hardened(pe):
    # Random base, data never run, one image for every Terminal Services
    # session; a random base anywhere in the 64-bit space; and on i686 no
    # SEH handler in the image (no-seh proves that).
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    for flag in ["DYNAMIC_BASE", "NX_COMPAT", "TERMINAL_SERVER_AWARE"] + (
            ["NO_SEH"] if i686(pe) else ["HIGH_ENTROPY_VA"]):
        need(flags & pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_" + flag],
             f"DllCharacteristics ({flags:#06x}) lacks {flag}")


def relocations(pe):
    # A random base needs the relocations: kept, and not marked stripped.
    need(not pe.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"],
         "the relocations are stripped")
    need(directory(pe, "BASERELOC").Size and ".reloc" in sections(pe) and sections(pe)[".reloc"].SizeOfRawData,
         "no .reloc section")


def stack_protector(pe):
    # Functions check their canaries: each check that fails calls the one
    # function that traps (a lone ud2, platform/win32/StackGuard.cpp). The
    # guard is drawn without the crypto provider, which libssp loads.
    code = disassembly(pe)
    traps = {"0x" + address for address in re.findall(r"^ *([0-9a-f]+):\t.*\tud2", code, re.M)}
    need(any(target in traps for target in re.findall(r"\tcall +(0x[0-9a-f]+)$", code, re.M)),
         "no function checks a stack canary")
    need(not any(item.startswith("advapi32.dll Crypt") for item in imports(pe)),
         "the guard is drawn through the crypto provider")


def no_seh(pe):
    # True only when the image registers no SEH handler: it has no SafeSEH
    # table (.sxdata, or a load configuration to hold one), and nothing in it
    # touches the thread's handler chain at %fs:0, through which every
    # compiler and run-time links an SEH frame in (push %fs:0, then
    # mov %esp,%fs:0). The only use of %fs allowed is a read into a register:
    # the C run-time's look at its own thread block.
    need(i686(pe), "no-seh is a check of an i686 exe")
    need(".sxdata" not in sections(pe), "the image has a SafeSEH table (.sxdata)")
    need(not directory(pe, "LOAD_CONFIG").VirtualAddress,
         "the image has a load configuration, which may hold SEH handlers")
    others = [line for line in disassembly(pe).splitlines()
              if "%fs:" in line and not re.search(r"\smov\s+%fs:0x[0-9a-f]+,%e[a-z]{2}$", line)]
    need(not others, "the image uses the thread block other than by reading it, as an SEH frame's set-up does:\n" +
         "\n".join(others))


def time_stamp(pe, source):
    # The header's time stamp is the commit's time (SOURCE a git clone),
    # else the one the build recorded beside the exe; toolchain.txt there
    # names it, for a later rebuild to be checked against.
    folder = os.path.dirname(os.path.abspath(pe.path))
    git = lambda *words: subprocess.run(["git", "-C", source, *words], capture_output=True, text=True)
    with open(os.path.join(folder, "source-date-epoch"), encoding="ascii") as record:
        recorded = int(record.read())
    top = git("rev-parse", "--show-toplevel")
    want = int(git("log", "-1", "--format=%ct").stdout) if top.returncode == 0 and os.path.samefile(
        top.stdout.strip(), source) else recorded
    stamp = pe.FILE_HEADER.TimeDateStamp
    need(stamp == want, f"the exe is stamped {stamp}, not {want}, its commit's time")
    need(recorded == want, f"the build recorded {recorded}, not {want}")
    with open(os.path.join(folder, "toolchain.txt"), encoding="utf-8") as toolchain:
        need(re.search(rf"^SOURCE_DATE_EPOCH: *{want} ", toolchain.read(), re.M),
             f"{folder}/toolchain.txt does not name {want}")


def parts(pe, folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "headers.txt"), "w", encoding="utf-8") as headers:
        for structure in [pe.DOS_HEADER, pe.FILE_HEADER, pe.OPTIONAL_HEADER, *pe.OPTIONAL_HEADER.DATA_DIRECTORY,
                          *pe.sections]:
            headers.write("\n".join(structure.dump()) + "\n")
    for number, (name, section) in enumerate(sections(pe).items()):
        with open(os.path.join(folder, f"section-{number}{name}"), "wb") as out:
            out.write(section.get_data())
    for (kind, name, language), data in resources(pe).items():
        with open(os.path.join(folder, f"resource-{pefile.RESOURCE_TYPE.get(kind, kind)}-{name}-{language:#06x}"),
                  "wb") as out:
            out.write(data)


def pe_type(pe):
    need(i686(pe) and pe.OPTIONAL_HEADER.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE, "not a 32-bit (PE32, i386) exe")


def gui_subsystem(pe):
    need(pe.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
         f"the subsystem is {pe.OPTIONAL_HEADER.Subsystem}, not the GUI's")


def system_dlls_only(pe):
    dlls = {item.split(" ")[0] for item in imports(pe)}
    need(dlls and not dlls - SYSTEM_DLLS, f"imports beyond the system's DLLs: {sorted(dlls - SYSTEM_DLLS)}")


def symbols_of(pe, exe):
    """The symbols copy is the exe with its symbols: the same image base and
    entry, and each section of the exe the same bytes at the same place
    (its name whole where the exe's, stripped of the names' table, is cut
    to eight letters); beyond them only the debugging sections the
    libraries brought, and symbols that name the functions."""
    shipped = pefile.PE(exe, fast_load=True)
    need(pe.FILE_HEADER.NumberOfSymbols > 0, f"{pe.path} keeps no symbols")
    need(shipped.FILE_HEADER.NumberOfSymbols == 0, f"{exe}, the exe that ships, keeps symbols")
    for field in ("ImageBase", "AddressOfEntryPoint"):
        need(getattr(pe.OPTIONAL_HEADER, field) == getattr(shipped.OPTIONAL_HEADER, field),
             f"{field}: {getattr(pe.OPTIONAL_HEADER, field):#x} in {pe.path}, "
             f"{getattr(shipped.OPTIONAL_HEADER, field):#x} in {exe}")
    mine = {section.VirtualAddress: section for section in pe.sections}
    for section in shipped.sections:
        name = section.Name.rstrip(b"\0").decode()
        other = mine.pop(section.VirtualAddress, None)
        need(other is not None and other.get_data() == section.get_data(),
             f"the section {name} of {exe} is not in {pe.path} as it is there")
    extra = [section.Name.rstrip(b"\0").decode() for section in mine.values()]
    need(all(name.startswith("/") or name.startswith(".debug_") for name in extra),
         f"{pe.path} has sections the exe has not: {extra}")


CHECKS = {"pe-type": pe_type, "gui-subsystem": gui_subsystem, "system-dlls-only": system_dlls_only,
          "resources": resources_check, "dpi-aware": dpi_aware, "compatibility": compatibility,
          "floor-header": floor_header, "imports-on-floor": imports_on_floor, "hardened": hardened,
          "relocations": relocations, "stack-protector": stack_protector, "no-seh": no_seh,
          "time-stamp": time_stamp, "parts": parts, "symbols-of": symbols_of}

if __name__ == "__main__":
    if len(sys.argv) < 3:
        print("usage:" + __doc__.split("\n\n")[1].replace("\n   ", "\n      "), file=sys.stderr)
        sys.exit(2)
    path, check, *arguments = sys.argv[1:]
    need(check in CHECKS, f"unknown check {check}")
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_" + name]
                                           for name in ("IMPORT", "RESOURCE", "LOAD_CONFIG")])
    pe.path = path
    CHECKS[check](pe, *arguments)
