// The exe as a file: it loads no DLL planted beside it, and carries the
// resources Explorer shows (icon, version block, manifest).
#include "E2E.h"

#include <algorithm>
#include <vector>

namespace e2e {
namespace {

using Exe = E2E;

// Makes Wine look for uxtheme.dll, for programs of one file name, as Windows
// looks for a DLL that is not a known one: a native copy first, the exe's
// own folder before the system's. Wine reads WINEDLLOVERRIDES from its own
// environment, not from the block a child is started with, so the override
// goes into Wine's per-program settings in the prefix, for this case only.
void OverrideUxtheme(RegistryOverride& registry, const std::string& exeName) {
    registry.SetText("Software\\Wine\\AppDefaults\\" + exeName + "\\DllOverrides", "uxtheme", "native,builtin");
}

// Plants the test's uxtheme.dll beside `exe`; gives the path of the marker
// it leaves when loaded.
std::string PlantDll(const std::string& exe) {
    const std::string planted = exe.substr(0, exe.find_last_of('\\') + 1) + "uxtheme.dll";
    CopyFileTo(SelfFolder() + "planted\\uxtheme.dll", planted);
    // A marker left from an earlier run would read as a load that never happened in this one.
    // Usually there is none, so the result of the delete is not looked at.
    DeleteFileW(LongForm(planted + ".loaded").c_str());
    return planted + ".loaded";
}

// A system DLL's name beside the exe: uxtheme is loaded when the first
// window is made, so the program must have limited the DLL search by then.
TEST_F(Exe, PlantedDllNotLoaded) {
    // First the trap itself: a program that makes a window without limiting
    // the search (the stand-in) loads the planted DLL. Without that, the
    // check on the program below would prove nothing.
    {
        const std::string probe = FreshFolder(CaseFolder() + "\\trap") + "\\probe.exe";
        CopyFileTo(SelfFolder() + "standin.exe", probe);
        const std::string marker = PlantDll(probe);
        RegistryOverride registry;
        OverrideUxtheme(registry, "probe.exe");
        Process process(probe, "--make-window");
        // The marker is looked for only once the probe has ended, so a slow start cannot pass for
        // a trap that does not work.
        ASSERT_TRUE(process.WaitEnd(20000)) << "the probe program ends within 20 s";
        EXPECT_TRUE(Exists(marker)) << "the trap works: a program that makes a window loads the uxtheme.dll beside it";
    }
    const Cd cd = MakeCd();
    // The DLL and the override must both be in place before Program starts the exe: a load decided
    // earlier would miss them, and the check would pass for nothing.
    const std::string marker = PlantDll(cd.exe);
    RegistryOverride registry;
    OverrideUxtheme(registry, "Uninstall.exe");
    Program program(cd.exe);
    // The marker is read only if the check fails, since gtest evaluates the streamed message in
    // that case alone.
    EXPECT_FALSE(Exists(marker)) << "the uxtheme.dll beside the program was loaded by the time its window showed, into "
                                 << Quote(ReadBytes(marker));
    ExpectExit(program);
}

// ------------------------------------------------------------ resources

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    // The brackets make an empty list visible: no items give "[]", two give "[a, b]".
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return "[" + out + "]";
}

std::vector<std::string> ResourceNames(HMODULE module, LPCWSTR type) {
    std::vector<std::string> names;
    // The callback captures nothing, as it must to convert to a plain function pointer; the vector
    // travels through the LONG_PTR parameter instead. If the enumeration fails, the list stays
    // empty and the caller's comparison reports "[]".
    EnumResourceNamesW(
        module, type,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) CALLBACK -> BOOL {
            reinterpret_cast<std::vector<std::string>*>(param)->push_back(
                IS_INTRESOURCE(name) ? Format("#%u", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)))
                                     : Utf8(name));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    return names;
}

std::string Languages(HMODULE module, LPCWSTR type, LPCWSTR name) {
    std::vector<std::string> languages;
    EnumResourceLanguagesW(
        module, type, name,
        [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) CALLBACK -> BOOL {
            reinterpret_cast<std::vector<std::string>*>(param)->push_back(Format("0x%04X", language));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages));
    return Join(languages);
}

// On success `data` points into the loaded module, so it holds only until FreeLibrary. When the
// resource is not found, `data` and `size` keep what they had, so callers use them only after
// true.
bool ResourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name, const BYTE*& data, DWORD& size) {
    HRSRC info = FindResourceW(module, name, type);
    if (!info) return false;
    data = static_cast<const BYTE*>(LockResource(LoadResource(module, info)));
    size = SizeofResource(module, info);
    return data != nullptr;
}

#pragma pack(push, 1)
// Packed, an entry takes 14 bytes as in the file; with default alignment the DWORD would pad it to
// 16, and the size check in ExpectResources would ask for too much.
struct GroupIconEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

// The names of the string tables under StringFileInfo, read from the raw
// version block.
std::vector<std::string> StringTables(const BYTE* block, DWORD size) {
    std::vector<std::string> tables;
    // Reading past the block gives 0, which also ends the loops below, so a truncated block yields
    // fewer names instead of a read out of bounds.
    auto word = [&](DWORD at) -> WORD { return at + 2 <= size ? *reinterpret_cast<const WORD*>(block + at) : 0; };
    // Reads a UTF-16 key up to its zero and sets `end` to what follows, rounded up to 4 bytes. The
    // root's 15 characters start at 6, their zero is at 36, and (36 + 2 + 3) & ~3 gives 40.
    auto key = [&](DWORD at, DWORD& end) {
        std::string text;
        while (at + 2 <= size && word(at)) {
            text += static_cast<char>(word(at));
            at += 2;
        }
        end = (at + 2 + 3) & ~3u;
        return text;
    };
    // Root: wLength, wValueLength, wType, "VS_VERSION_INFO", value, children.
    DWORD valueStart = 0;
    if (key(6, valueStart) != "VS_VERSION_INFO") return tables;
    // The second word is the value's length in bytes: with the 52 bytes of a VS_FIXEDFILEINFO at
    // 40, the first child starts at 92.
    DWORD child = (valueStart + word(2) + 3) & ~3u;
    const DWORD rootEnd = std::min<DWORD>(word(0), size);
    // Six bytes are the three words before a key. A length of 0 must stop the walk, as it would
    // never move on.
    while (child + 6 < rootEnd && word(child)) {
        const DWORD childEnd = child + word(child);
        DWORD at = 0;
        if (key(child + 6, at) == "StringFileInfo") {
            // `at` already stands behind the key, where the tables begin: for a child at 92, the
            // key starts at 98 and the first table at 128. Each table's own key is its name.
            while (at + 6 < childEnd && word(at)) {
                DWORD nameEnd = 0;
                tables.push_back(key(at + 6, nameEnd));
                at = (at + word(at) + 3) & ~3u;
            }
        }
        // A stored length leaves out the padding before the next sibling, hence the rounding.
        // Children with another key, such as VarFileInfo, are stepped over here.
        child = (childEnd + 3) & ~3u;
    }
    return tables;
}

std::string Version(DWORD ms, DWORD ls) {
    return Format("%lu.%lu.%lu.%lu", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
}

void ExpectResources(const std::string& path, WORD machine) {
    SCOPED_TRACE("the resources of " + path);
    const std::string header = ReadBytes(path);
    // The DWORD at 0x3C holds the offset of the PE header, so the file needs at least 0x40 bytes.
    // The machine word follows the header's 4-byte signature.
    const DWORD peOffset = header.size() >= 0x40 ? *reinterpret_cast<const DWORD*>(header.data() + 0x3C) : 0;
    EXPECT_EQ(Hex(machine),
              Hex(peOffset + 6 <= header.size() ? *reinterpret_cast<const WORD*>(header.data() + peOffset + 4) : 0))
        << "the PE machine";

    // Mapped as data, the exe runs no code and its word size does not matter, so the 64-bit tests
    // can open the 32-bit exe too.
    HMODULE module = LoadLibraryExW(Wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module) << "loaded as a data file (error " << GetLastError() << ")";
    EXPECT_EQ("[MAINICON]", Join(ResourceNames(module, MAKEINTRESOURCEW(14)))) << "icon groups";
    EXPECT_EQ("[0x0419]", Languages(module, MAKEINTRESOURCEW(14), L"MAINICON")) << "languages of MAINICON";
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (ResourceBytes(module, MAKEINTRESOURCEW(14), L"MAINICON", data, size) && size >= sizeof(GroupIconHeader)) {
        const auto* group = reinterpret_cast<const GroupIconHeader*>(data);
        EXPECT_EQ(1, group->count) << "MAINICON's images";
        // One header and one entry make 6 + 14 = 20 bytes, checked before the entry is read.
        if (group->count >= 1 && size >= sizeof(GroupIconHeader) + sizeof(GroupIconEntry)) {
            const auto* entry = reinterpret_cast<const GroupIconEntry*>(data + sizeof(GroupIconHeader));
            EXPECT_EQ("32x32", Format("%dx%d", entry->width, entry->height)) << "MAINICON's image size";
            EXPECT_EQ(8, entry->bitCount) << "MAINICON's bits per pixel (group entry)";
            const BYTE* image = nullptr;
            DWORD imageSize = 0;
            // The group only describes the image; the pixels are a separate resource, found by the
            // id in the entry.
            if (ResourceBytes(module, MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(entry->id), image, imageSize) &&
                imageSize >= sizeof(BITMAPINFOHEADER)) {
                const auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(image);
                EXPECT_EQ("32x64", Format("%ldx%ld", bitmap->biWidth, bitmap->biHeight))
                    << "the icon image (height doubled for the mask)";
                EXPECT_EQ(8, bitmap->biBitCount) << "the icon image's bits per pixel";
            } else {
                ADD_FAILURE() << "no icon image for MAINICON";
            }
        }
    } else {
        ADD_FAILURE() << "no icon group MAINICON";
    }

    EXPECT_EQ("[#1]", Join(ResourceNames(module, MAKEINTRESOURCEW(16)))) << "version resources";
    EXPECT_EQ("[0x0419]", Languages(module, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1)))
        << "languages of the version block";
    // This needs no failure branch of its own: a missing version block has already failed the
    // check of the names above.
    if (ResourceBytes(module, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1), data, size)) {
        EXPECT_EQ("[040904E4]", Join(StringTables(data, size))) << "string tables";
    }

    if (ResourceBytes(module, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), data, size)) {
        // The resource has no terminating zero to rely on, so the string is built with its size.
        const std::string manifest(reinterpret_cast<const char*>(data), size);
        EXPECT_NE(std::string::npos, manifest.find("requestedExecutionLevel level=\"asInvoker\""))
            << "the manifest requests asInvoker: " << Quote(manifest.substr(0, 400));
    } else {
        ADD_FAILURE() << "no manifest (RT_MANIFEST 1)";
    }
    // `data` and the pointers derived from it end here. Freeing before the next ASSERT also means
    // that its early return leaves no module loaded.
    FreeLibrary(module);

    DWORD handle = 0;
    const DWORD infoSize = GetFileVersionInfoSizeW(Wide(path).c_str(), &handle);
    // The buffer is never empty, so data() is a real address; the ASSERT below still rejects a
    // size of 0 before the call.
    std::vector<BYTE> info(infoSize ? infoSize : 1);
    ASSERT_TRUE(infoSize && GetFileVersionInfoW(Wide(path).c_str(), 0, infoSize, info.data()))
        << "GetFileVersionInfo (error " << GetLastError() << ")";
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
        EXPECT_EQ(Hex(0xFEEF04BD), Hex(fixed->dwSignature)) << "signature";
        EXPECT_EQ(TROVAMIX_VERSION, Version(fixed->dwFileVersionMS, fixed->dwFileVersionLS)) << "file version";
        EXPECT_EQ(TROVAMIX_VERSION, Version(fixed->dwProductVersionMS, fixed->dwProductVersionLS)) << "product version";
        EXPECT_EQ(Hex(0), Hex(fixed->dwFileFlags)) << "file flags";
        EXPECT_EQ(Hex(4), Hex(fixed->dwFileOS)) << "file OS (VOS__WINDOWS32)";
        EXPECT_EQ(Hex(1), Hex(fixed->dwFileType)) << "file type (VFT_APP)";
    } else {
        ADD_FAILURE() << "no fixed file info";
    }
    // The texts are compared whole, so the two blanks in the product name count.
    const char* fields[][2] = {{"FileVersion", TROVAMIX_VERSION},
                               {"ProductVersion", TROVAMIX_PRODUCT_VERSION},
                               {"FileDescription", "Uninstall"},
                               {"ProductName", "Trovamix  Uninstaller"},
                               {"CompanyName", "Trovamix"}};
    for (const auto& field : fields) {
        wchar_t* value = nullptr;
        UINT valueLength = 0;
        // The path names the table that StringTables found in the raw block. Its 0409 is
        // independent of the language the resource is stored under, 0x0419 above.
        const std::wstring query = Wide(std::string("\\StringFileInfo\\040904E4\\") + field[0]);
        if (VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &valueLength) && value) {
            EXPECT_EQ(field[1], Utf8(value)) << "the version string " << field[0];
        } else {
            ADD_FAILURE() << "no version string " << field[0];
        }
    }
    WORD* translation = nullptr;
    UINT translationLength = 0;
    // The length is in bytes: 4 cover the two words read below. A second language pair would make
    // it 8 and fail the comparison.
    if (VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                       &translationLength) &&
        translation && translationLength >= 4) {
        EXPECT_EQ("0x0409 0x04E4 (4 bytes)",
                  Format("0x%04X 0x%04X (%u bytes)", translation[0], translation[1], translationLength))
            << "translation";
    } else {
        ADD_FAILURE() << "no translation";
    }
}

// Both exes carry the same resources; the shipped one is the 32-bit one.
TEST_F(Exe, Resources) {
#ifdef _WIN64
    ExpectResources(ExeUnderTest(), IMAGE_FILE_MACHINE_AMD64);
#endif
    // An ASSERT that fails in the call above leaves only that call, so the shipped exe is checked
    // in any case.
    ExpectResources(ShippedExe(), IMAGE_FILE_MACHINE_I386);
}

}  // namespace
}  // namespace e2e
