#!/usr/bin/python3
"""Checks of an exe's file that need no Windows: its kind, its subsystem,
that it needs no DLL beyond the system's own, its resources and manifest;
that its header and imports keep to the oldest Windows it is for, that it is
hardened, and that it is stamped with its commit's time.

    check-exe.py EXE CHECK [ARGUMENT]
    check-exe.py EXE parts FOLDER

The file is read as data (pefile: the headers, sections, imports, resources
and load configuration); only the checks of the machine code read objdump's
disassembly. `parts` writes the exe's parts into FOLDER, one file each (the
headers' fields, each section, each resource), for diffoscope to tell which
of them two builds differ in. (pefile is Debian's, for the system's Python.)
"""
import os
import re
import subprocess
import sys

import pefile

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "advapi32.dll", "ole32.dll",
               "msvcrt.dll", "comctl32.dll"}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def fail(text):
    print(text)
    sys.exit(1)


def load(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY[name] for name in (
        "IMAGE_DIRECTORY_ENTRY_IMPORT", "IMAGE_DIRECTORY_ENTRY_RESOURCE", "IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG")])
    return pe


def i686(pe):
    return pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]


def imports(pe):
    """Every function imported, as "dll function", the DLL in lower case; one
    imported by ordinal only is "dll #ordinal"."""
    found = set()
    for dll in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        for function in dll.imports:
            name = function.name.decode() if function.name else f"#{function.ordinal}"
            found.add(f"{dll.dll.decode().lower()} {name}")
    return found


def directory(pe, name):
    return pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_" + name]]


def section_names(pe):
    return [section.Name.rstrip(b"\0").decode(errors="replace") for section in pe.sections]


def resources(pe):
    """{(type, name, language): bytes}, names as numbers or text."""
    found = {}
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in root.entries if root else []:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                key = (kind.id, str(name.name) if name.name else name.id, language.id)
                found[key] = pe.get_data(data.OffsetToData, data.Size)
    return found


def manifest(pe):
    texts = [data for (kind, name, _), data in resources(pe).items() if kind == RT_MANIFEST and name == 1]
    if len(texts) != 1:
        fail("the exe has no manifest (resource 24, #1)")
    return texts[0].decode("utf-8")


def disassembly(path):
    """objdump's disassembly, as binutils prints it untranslated."""
    return subprocess.run(["x86_64-w64-mingw32-objdump", "-d", path], env=dict(os.environ, LC_ALL="C"),
                          capture_output=True, text=True, check=True).stdout


def check_resources(pe, icon_file):
    # The icon the build drew (tools/make-icon.py): one group, MAINICON, of
    # one image, that image's bytes; a version block; the manifest.
    found = resources(pe)
    groups = [key for key in found if key[0] == RT_GROUP_ICON]
    if [key[1] for key in groups] != ["MAINICON"]:
        fail(f"the icon groups are {[key[1] for key in groups]}, not MAINICON alone")
    group = found[groups[0]]
    count = int.from_bytes(group[4:6], "little")
    if count != 1:
        fail(f"MAINICON holds {count} images, not one")
    image_id = int.from_bytes(group[6 + 12:6 + 14], "little")
    images = [data for (kind, name, _), data in found.items() if kind == RT_ICON and name == image_id]
    with open(icon_file, "rb") as ico:
        drawn = ico.read()
    size, offset = int.from_bytes(drawn[14:18], "little"), int.from_bytes(drawn[18:22], "little")
    if images != [drawn[offset:offset + size]]:
        fail(f"MAINICON's image is not the one in {icon_file}")
    if not any(kind == RT_VERSION for (kind, _, _) in found):
        fail("the exe has no version block")
    manifest(pe)


def check_imports_on_floor(pe, floor_list):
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
    if not found:
        fail(f"no imports read from {pe.path}")
    above = sorted(found - allowed)
    if above:
        fail(f"{os.path.basename(pe.path)} imports what {os.path.basename(floor_list)} does not hold (look each up at "
             "run time, or add it once that Windows is known to have it):\n" + "\n".join(above))


def check_hardened(pe):
    # Random base, data never run, one image for every Terminal Services
    # session; a random base anywhere in the 64-bit space; and on i686 no
    # SEH handler in the image (no-seh proves that).
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    wanted = ["DYNAMIC_BASE", "NX_COMPAT", "TERMINAL_SERVER_AWARE"] + (["NO_SEH"] if i686(pe) else ["HIGH_ENTROPY_VA"])
    for flag in wanted:
        if not flags & pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_" + flag]:
            fail(f"DllCharacteristics ({flags:#06x}) lacks {flag}")


def check_relocations(pe):
    # A random base needs the relocations: kept, and not marked stripped.
    if pe.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"]:
        fail("the relocations are stripped")
    if directory(pe, "BASERELOC").Size == 0 or not any(
            name == ".reloc" and section.SizeOfRawData for name, section in zip(section_names(pe), pe.sections)):
        fail("no .reloc section")


def check_stack_protector(pe):
    # Functions check their canaries: each check that fails calls the one
    # function that traps (a lone ud2, platform/win32/StackGuard.cpp). The
    # guard is drawn without the crypto provider, which libssp loads.
    code = disassembly(pe.path)
    traps = {"0x" + address for address in re.findall(r"^ *([0-9a-f]+):\t[^\n]*\tud2", code, re.M)}
    calls = re.findall(r"\tcall +(0x[0-9a-f]+)$", code, re.M)
    if not sum(1 for target in calls if target in traps):
        fail("no function checks a stack canary")
    if any(item.startswith("advapi32.dll Crypt") for item in imports(pe)):
        fail("the guard is drawn through the crypto provider")


def check_no_seh(pe):
    # True only when the image registers no SEH handler: it has no SafeSEH
    # table (.sxdata, or a load configuration to hold one), and nothing in it
    # touches the thread's handler chain at %fs:0, through which every
    # compiler and run-time links an SEH frame in (push %fs:0, then
    # mov %esp,%fs:0). The only use of %fs allowed is a read into a register:
    # the C run-time's look at its own thread block.
    if not i686(pe):
        fail("no-seh is a check of an i686 exe")
    if ".sxdata" in section_names(pe):
        fail("the image has a SafeSEH table (.sxdata)")
    if directory(pe, "LOAD_CONFIG").VirtualAddress:
        fail("the image has a load configuration, which may hold SEH handlers")
    uses = [line for line in disassembly(pe.path).splitlines() if "%fs:" in line]
    others = [line for line in uses if not re.search(r"\smov\s+%fs:0x[0-9a-f]+,%e[a-z]{2}$", line)]
    if others:
        fail("the image uses the thread block other than by reading it, as an SEH frame's set-up does:\n"
             + "\n".join(others))


def check_time_stamp(pe, source):
    # The header's time stamp is the commit's time (SOURCE a git clone),
    # else the one the build recorded beside the exe; toolchain.txt there
    # names it, for a later rebuild to be checked against.
    folder = os.path.dirname(os.path.abspath(pe.path))
    stamp = pe.FILE_HEADER.TimeDateStamp
    with open(os.path.join(folder, "source-date-epoch"), encoding="ascii") as record:
        recorded = int(record.read())
    want = recorded
    top = subprocess.run(["git", "-C", source, "rev-parse", "--show-toplevel"], capture_output=True, text=True)
    if top.returncode == 0 and os.path.samefile(top.stdout.strip(), source):
        want = int(subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"], capture_output=True, text=True,
                                  check=True).stdout)
    if stamp != want:
        fail(f"the exe is stamped {stamp}, not {want}, its commit's time")
    if recorded != want:
        fail(f"the build recorded {recorded}, not {want}")
    with open(os.path.join(folder, "toolchain.txt"), encoding="utf-8") as toolchain:
        if not re.search(rf"^SOURCE_DATE_EPOCH: *{want} ", toolchain.read(), re.M):
            fail(f"{folder}/toolchain.txt does not name {want}")


def write_parts(pe, folder):
    # The headers' fields, a line each; each section's bytes; each resource.
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "headers.txt"), "w", encoding="utf-8") as headers:
        for structure in [pe.DOS_HEADER, pe.FILE_HEADER, pe.OPTIONAL_HEADER] + list(pe.OPTIONAL_HEADER.DATA_DIRECTORY):
            headers.write("\n".join(structure.dump()) + "\n")
        for section in pe.sections:
            headers.write("\n".join(section.dump()) + "\n")
    for number, (name, section) in enumerate(zip(section_names(pe), pe.sections)):
        with open(os.path.join(folder, f"section-{number}{name}"), "wb") as out:
            out.write(section.get_data())
    for (kind, name, language), data in resources(pe).items():
        with open(os.path.join(folder, f"resource-{pefile.RESOURCE_TYPE.get(kind, kind)}-{name}-{language:#06x}"),
                  "wb") as out:
            out.write(data)


def main():
    path, check, *arguments = sys.argv[1:]
    pe = load(path)
    pe.path = path
    version = lambda major, minor: f"{getattr(pe.OPTIONAL_HEADER, major)}.{getattr(pe.OPTIONAL_HEADER, minor)}"
    if check == "pe-type":
        if not i686(pe) or pe.OPTIONAL_HEADER.Magic != pefile.OPTIONAL_HEADER_MAGIC_PE:
            fail("not a 32-bit (PE32, i386) exe")
    elif check == "gui-subsystem":
        if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
            fail(f"the subsystem is {pe.OPTIONAL_HEADER.Subsystem}, not the GUI's")
    elif check == "system-dlls-only":
        dlls = {item.split(" ")[0] for item in imports(pe)}
        if not dlls or dlls - SYSTEM_DLLS:
            fail(f"imports beyond the system's DLLs: {sorted(dlls - SYSTEM_DLLS) or 'no DLL at all'}")
    elif check == "resources":
        check_resources(pe, *arguments)
    elif check == "dpi-aware":
        # The manifest: per-monitor v2, the older form for systems without
        # it, and still no elevation.
        text = manifest(pe)
        for wanted in ('<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">'
                       'PerMonitorV2, PerMonitor</dpiAwareness>',
                       '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>',
                       '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'):
            if wanted not in text:
                fail(f"the manifest lacks {wanted}")
    elif check == "compatibility":
        # Every Windows from Vista to 10 and 11 is declared, so that each runs
        # the program in its own current context; no code page is asked for:
        # the catalog's caption is matched in the catalog's own.
        text = manifest(pe)
        if '<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">' not in text:
            fail("the manifest has no compatibility section")
        for guid, windows in (("e2011457-1546-43c5-a5fe-008deee3d3f0", "Vista"),
                              ("35138b9a-5d96-4fbd-8e2d-a2440225f93a", "7"),
                              ("4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "8"),
                              ("1f676c76-80e1-4239-95bb-83d0f6d0da78", "8.1"),
                              ("8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a", "10 and 11")):
            if f'<supportedOS Id="{{{guid}}}"/>' not in text:
                fail(f"Windows {windows} is not declared supported")
        if "activeCodePage" in text:
            fail("the manifest asks for a code page")
    elif check == "floor-header":
        # The OS and subsystem versions are the floor's (MAJOR.MINOR).
        os_version = version("MajorOperatingSystemVersion", "MinorOperatingSystemVersion")
        subsystem = version("MajorSubsystemVersion", "MinorSubsystemVersion")
        if os_version != arguments[0]:
            fail(f"the header's OS version is {os_version}, not {arguments[0]}")
        if subsystem != arguments[0]:
            fail(f"the header's subsystem version is {subsystem}, not {arguments[0]}")
    elif check == "imports-on-floor":
        check_imports_on_floor(pe, *arguments)
    elif check == "hardened":
        check_hardened(pe)
    elif check == "relocations":
        check_relocations(pe)
    elif check == "stack-protector":
        check_stack_protector(pe)
    elif check == "no-seh":
        check_no_seh(pe)
    elif check == "time-stamp":
        check_time_stamp(pe, *arguments)
    elif check == "parts":
        write_parts(pe, *arguments)
    else:
        print(f"unknown check {check}")
        sys.exit(2)


if __name__ == "__main__":
    main()
