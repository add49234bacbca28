// What the system answers, row by row, asked only through platform/Platform.h.
// The same rows run on the in-memory fake (unit tests) and on the real Win32
// layer under Wine, so the fake cannot drift from the system unnoticed. A row
// that Wine answers unlike Windows says why and runs on the fake only.
#include "Fixture.h"
#include "LabelName.h"

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using contract::Fixture;
using platform::faArchive;
using platform::faDirectory;
using platform::faHidden;
using platform::faReadOnly;
using platform::faReparsePoint;
using platform::faSysFile;

using Listing = std::map<std::string, std::uint32_t>;

// The bits this contract speaks of; others (compression, indexing) are the
// file system's own.
constexpr std::uint32_t kKnownBits = platform::faAnyFile | faReparsePoint;

Listing Search(const std::string& pattern, std::uint32_t mask = platform::faAnyFile) {
    Listing found;
    platform::DirectorySearch search;
    platform::SearchEntry entry;
    for (bool more = search.First(pattern, mask, entry); more; more = search.Next(entry))
        found[entry.name] = entry.attributes & kKnownBits;
    return found;
}

// Why a search that finds nothing gave nothing.
unsigned SearchError(const std::string& pattern) {
    platform::DirectorySearch search;
    platform::SearchEntry entry;
    if (search.First(pattern, platform::faAnyFile, entry)) return ~0u;
    return search.Error();
}

const Listing kDots = {{".", faDirectory}, {"..", faDirectory}};

Listing DotsAnd(const Listing& entries) {
    Listing all = kDots;
    all.insert(entries.begin(), entries.end());
    return all;
}

unsigned OpenError(const std::string& path) {
    platform::ReadOnlyFile file;
    return file.Open(path);
}

std::string ReadAll(const std::string& path) {
    platform::ReadOnlyFile file;
    if (file.Open(path) != 0) return "(cannot open)";
    std::string bytes;
    char buffer[64];
    std::size_t got = 0;
    while (file.Read(buffer, sizeof buffer, got) == 0 && got > 0) bytes.append(buffer, got);
    return bytes;
}

// A registry string's bytes as the system stores them: UTF-16, little end first.
std::string Utf16(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

struct Value {
    bool found = false;
    std::uint32_t type = 0;
    std::string bytes;
};

// Asked as the program asks: the size first, then the data.
Value ReadValue(const std::string& keyPath, const std::string& name) {
    Value value;
    platform::RegistryKey key = 0;
    if (!platform::OpenRegistryKey(platform::RootKey::CurrentUser, keyPath, platform::kKeyRead, key)) return value;
    std::uint32_t size = 0;
    if (platform::QueryRegistryValue(key, name, value.type, nullptr, size)) {
        std::vector<std::uint8_t> data(size + 1);
        if (platform::QueryRegistryValue(key, name, value.type, data.data(), size)) {
            value.found = true;
            value.bytes.assign(reinterpret_cast<const char*>(data.data()), size);
        }
    }
    platform::CloseRegistryKey(key);
    return value;
}

std::string TextOf(const Value& value) {
    return platform::RegistryText(reinterpret_cast<const std::uint8_t*>(value.bytes.data()), value.bytes.size());
}

std::string LongForm(const std::string& usual) { return "\\\\?\\" + usual; }

// The one entry besides "." and ".." that a search of the folder gives, as
// the system spells it.
std::string ListedName(const std::string& folder) {
    std::string name;
    for (const auto& entry : Search(folder + "\\*"))
        if (entry.first != "." && entry.first != "..") name = entry.first;
    return name;
}

// ---- Rows that share a body -------------------------------------------------

// A file named outside the ANSI code page is listed under its own name and
// deleted by the name the search gave.
void NameRoundTrips(Fixture& f, const std::string& name) {
    const std::string folder = f.Folder() + "\\d";
    f.MakeFile(folder + "\\" + name, "x");
    ASSERT_EQ(Search(folder + "\\*"), DotsAnd({{name, faArchive}}));
    EXPECT_EQ(ReadAll(folder + "\\" + name), "x");
    EXPECT_EQ(platform::DeleteFileAt(folder + "\\" + ListedName(folder)), 0u);
    EXPECT_EQ(Search(folder + "\\*"), kDots);
}

// badFolder spells f.Folder() + "\d" in the long form against its literal
// rules: every call refuses it as an invalid name, touching nothing.
void LongFormRefuses(Fixture& f, const std::string& badFolder) {
    const std::string folder = f.Folder() + "\\d";
    f.MakeFile(folder + "\\f.txt", "x");
    f.MakeFolder(folder + "\\e");
    EXPECT_EQ(OpenError(badFolder + "\\f.txt"), 123u);
    EXPECT_EQ(platform::DeleteFileAt(badFolder + "\\f.txt"), 123u);
    EXPECT_EQ(platform::RemoveEmptyFolder(badFolder + "\\e"), 123u);
    EXPECT_EQ(SearchError(badFolder + "\\*"), 123u);
    EXPECT_FALSE(platform::IsLink(badFolder));
    // An invalid name is no answer that the folder is missing.
    EXPECT_TRUE(platform::FolderExists(badFolder));
    EXPECT_EQ(ReadAll(folder + "\\f.txt"), "x");
    EXPECT_TRUE(platform::FolderExists(folder + "\\e"));
}

// A link C:\...\l\link to C:\...\target, which holds in.txt.
struct LinkLayout {
    std::string target, link;
};

LinkLayout MakeLinkLayout(Fixture& f) {
    LinkLayout layout{f.Folder() + "\\target", f.Folder() + "\\l\\link"};
    f.MakeFile(layout.target + "\\in.txt", "in");
    f.MakeFolderLink(layout.link, layout.target);
    return layout;
}

// ---- The table ----------------------------------------------------------------

struct Row {
    const char* label;
    void (*check)(Fixture& f);
    // Set when Wine answers unlike Windows, which the fake follows: why.
    const char* wineDiffers = nullptr;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.label; }

const Row kRows[] = {
    // ---- Opening and reading files
    {"opening a missing file gives 2",
     [](Fixture& f) {
         f.MakeFolder(f.Folder() + "\\d");
         EXPECT_EQ(OpenError(f.Folder() + "\\d\\missing.txt"), 2u);
         EXPECT_EQ(OpenError(LongForm(f.Folder() + "\\d\\missing.txt")), 2u);
     }},
    {"opening a file in a missing folder gives 3",
     [](Fixture& f) {
         EXPECT_EQ(OpenError(f.Folder() + "\\missing\\f.txt"), 3u);
         EXPECT_EQ(OpenError(LongForm(f.Folder() + "\\missing\\f.txt")), 3u);
     }},
    {"opening a file below a file gives 3",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\f.txt", "x");
         EXPECT_EQ(OpenError(f.Folder() + "\\f.txt\\g.txt"), 3u);
     }},
    {"opening a folder is refused with 5",
     [](Fixture& f) {
         f.MakeFolder(f.Folder() + "\\d");
         EXPECT_EQ(OpenError(f.Folder() + "\\d"), 5u);
         EXPECT_EQ(OpenError(f.Folder() + "\\d\\"), 5u);
     }},
    {"a file named with a trailing separator is an invalid name 123",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\f.txt", "x");
         EXPECT_EQ(OpenError(f.Folder() + "\\f.txt\\"), 123u);
         EXPECT_FALSE(platform::FolderExists(f.Folder() + "\\f.txt"));
     }},
    {"a file reads whole, then gives no bytes at its end",
     [](Fixture& f) {
         const std::string bytes("ab\0cdef", 7);
         f.MakeFile(f.Folder() + "\\f.bin", bytes);
         platform::ReadOnlyFile file;
         ASSERT_EQ(file.Open(f.Folder() + "\\f.bin"), 0u);
         char buffer[4];
         std::size_t got = 0;
         ASSERT_EQ(file.Read(buffer, sizeof buffer, got), 0u);
         EXPECT_EQ(std::string(buffer, got), bytes.substr(0, 4));
         ASSERT_EQ(file.Read(buffer, sizeof buffer, got), 0u);
         EXPECT_EQ(std::string(buffer, got), "def");
         ASSERT_EQ(file.Read(buffer, sizeof buffer, got), 0u);
         EXPECT_EQ(got, 0u);
         EXPECT_EQ(file.Close(), 0u);
     }},
    {"a file another program reads can be read too",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\held.txt", "held");
         f.HoldOpen(f.Folder() + "\\held.txt");
         EXPECT_EQ(ReadAll(f.Folder() + "\\held.txt"), "held");
     }},

    // ---- Deleting files and removing folders
    {"deleting a read-only file fails",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\ro.txt", "x", faReadOnly | faArchive);
         EXPECT_EQ(platform::DeleteFileAt(f.Folder() + "\\ro.txt"), 5u);
         EXPECT_EQ(ReadAll(f.Folder() + "\\ro.txt"), "x");
     }},
    {"deleting a file held open without delete sharing fails",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\held.txt", "x");
         f.HoldOpen(f.Folder() + "\\held.txt");
         EXPECT_EQ(platform::DeleteFileAt(f.Folder() + "\\held.txt"), 32u);
         EXPECT_EQ(Search(f.Folder() + "\\*"), DotsAnd({{"held.txt", faArchive}}));
     }},
    {"deleting a file this program has open for reading fails until it is closed",
     [](Fixture& f) {
         const std::string path = f.Folder() + "\\open.txt";
         f.MakeFile(path, "x");
         platform::ReadOnlyFile file;
         ASSERT_EQ(file.Open(path), 0u);
         EXPECT_EQ(platform::DeleteFileAt(path), 32u);
         EXPECT_EQ(file.Close(), 0u);
         EXPECT_EQ(platform::DeleteFileAt(path), 0u);
         EXPECT_EQ(OpenError(path), 2u);
     }},
    {"deleting a hidden system file works",
     [](Fixture& f) {
         const std::string path = f.Folder() + "\\hs.txt";
         f.MakeFile(path, "x", faHidden | faSysFile | faArchive);
         EXPECT_EQ(platform::DeleteFileAt(path), 0u);
         EXPECT_EQ(OpenError(path), 2u);
     }},
    {"deleting a folder as a file fails",
     [](Fixture& f) {
         f.MakeFolder(f.Folder() + "\\d");
         EXPECT_EQ(platform::DeleteFileAt(f.Folder() + "\\d"), 5u);
         EXPECT_TRUE(platform::FolderExists(f.Folder() + "\\d"));
     }},
    {"deleting a missing file fails",
     [](Fixture& f) {
         EXPECT_EQ(platform::DeleteFileAt(f.Folder() + "\\missing.txt"), 2u);
         EXPECT_EQ(platform::DeleteFileAt(f.Folder() + "\\missing\\f.txt"), 3u);
     }},
    {"removing an empty folder works",
     [](Fixture& f) {
         f.MakeFolder(f.Folder() + "\\d");
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder() + "\\d"), 0u);
         EXPECT_FALSE(platform::FolderExists(f.Folder() + "\\d"));
     }},
    {"removing a non-empty folder fails",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\d\\f.txt", "x");
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder() + "\\d"), 145u);
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder() + "\\d\\"), 145u);
         EXPECT_TRUE(platform::FolderExists(f.Folder() + "\\d"));
         EXPECT_EQ(ReadAll(f.Folder() + "\\d\\f.txt"), "x");
     }},
    {"removing a file as a folder fails",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\f.txt", "x");
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder() + "\\f.txt"), 267u);
         EXPECT_EQ(ReadAll(f.Folder() + "\\f.txt"), "x");
     }},
    {"removing a folder while a search of it is open fails",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\d";
         f.MakeFolder(folder);
         {
             platform::DirectorySearch search;
             platform::SearchEntry entry;
             ASSERT_TRUE(search.First(folder + "\\*", platform::faAnyFile, entry));
             EXPECT_EQ(platform::RemoveEmptyFolder(folder), 32u);
         }
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 0u);
     }},
    {"files deleted during a search do not cut it short",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\d";
         Listing expected = kDots;
         for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt", "6.txt"}) {
             f.MakeFile(folder + "\\" + name, "x");
             expected[name] = faArchive;
         }
         Listing seen;
         {
             platform::DirectorySearch search;
             platform::SearchEntry entry;
             for (bool more = search.First(folder + "\\*", platform::faAnyFile, entry); more;
                  more = search.Next(entry)) {
                 seen[entry.name] = entry.attributes & kKnownBits;
                 if (!(entry.attributes & faDirectory)) {
                     EXPECT_EQ(platform::DeleteFileAt(folder + "\\" + entry.name), 0u);
                 }
             }
         }
         EXPECT_EQ(seen, expected);
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 0u);
     }},

    // ---- Pending deletion
    {"a file held open with delete sharing is deleted, but its name stays until the holder lets go",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\d";
         const std::string path = folder + "\\held.txt";
         f.MakeFile(path, "x");
         f.HoldOpenSharingDelete(path);
         EXPECT_EQ(platform::DeleteFileAt(path), 0u);
         EXPECT_EQ(Search(folder + "\\*"), DotsAnd({{"held.txt", faArchive}}));
         EXPECT_FALSE(platform::IsLink(path));
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 145u);
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 145u) << "a second try changes nothing while it is held";
         f.LetGo(path);
         EXPECT_EQ(Search(folder + "\\*"), kDots);
         EXPECT_EQ(OpenError(path), 2u);
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 0u);
     }},
    {"a file held open with delete sharing that is let go before its deletion is deleted at once",
     [](Fixture& f) {
         const std::string path = f.Folder() + "\\d\\held.txt";
         f.MakeFile(path, "x");
         f.HoldOpenSharingDelete(path);
         EXPECT_EQ(ReadAll(path), "x");
         f.LetGo(path);
         EXPECT_EQ(platform::DeleteFileAt(path), 0u);
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder() + "\\d"), 0u);
     }},
    {"a name pending deletion can be neither opened nor deleted again",
     [](Fixture& f) {
         const std::string path = f.Folder() + "\\held.txt";
         f.MakeFile(path, "x");
         f.HoldOpenSharingDelete(path);
         ASSERT_EQ(platform::DeleteFileAt(path), 0u);
         EXPECT_EQ(OpenError(path), 5u);
         EXPECT_EQ(platform::DeleteFileAt(path), 5u);
     },
     "Wine lets a name pending deletion be opened and deleted again (both succeed); Windows refuses both with 5, "
     "as DeleteFile's documentation says"},

    // ---- Searching folders
    {"a search of folder\\* lists hidden and system entries and the dot entries",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\d";
         f.MakeFile(folder + "\\plain.txt", "", faArchive);
         f.MakeFile(folder + "\\hidden.txt", "", faHidden | faArchive);
         f.MakeFile(folder + "\\system.txt", "", faSysFile | faArchive);
         f.MakeFile(folder + "\\both.txt", "", faHidden | faSysFile | faReadOnly | faArchive);
         f.MakeFolder(folder + "\\sub", faDirectory | faHidden);
         EXPECT_EQ(Search(folder + "\\*"), DotsAnd({{"plain.txt", faArchive},
                                                    {"hidden.txt", faHidden | faArchive},
                                                    {"system.txt", faSysFile | faArchive},
                                                    {"both.txt", faHidden | faSysFile | faReadOnly | faArchive},
                                                    {"sub", faDirectory | faHidden}}));
         EXPECT_EQ(Search(folder + "\\*.*"), Search(folder + "\\*"));
     }},
    {"a search whose mask lacks the hidden, system and folder bits leaves those entries out",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\d";
         f.MakeFile(folder + "\\plain.txt", "", faArchive);
         f.MakeFile(folder + "\\readonly.txt", "", faReadOnly | faArchive);
         f.MakeFile(folder + "\\hidden.txt", "", faHidden | faArchive);
         f.MakeFile(folder + "\\system.txt", "", faSysFile | faArchive);
         f.MakeFolder(folder + "\\sub");
         EXPECT_EQ(Search(folder + "\\*", faReadOnly | faArchive),
                   (Listing{{"plain.txt", faArchive}, {"readonly.txt", faReadOnly | faArchive}}));
     }},
    {"a search run to the folder's end gives no error",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\d";
         f.MakeFile(folder + "\\a.txt", "x");
         platform::DirectorySearch search;
         platform::SearchEntry entry;
         int entries = 0;
         for (bool more = search.First(folder + "\\*", platform::faAnyFile, entry); more; more = search.Next(entry))
             ++entries;
         EXPECT_EQ(entries, 3);
         EXPECT_EQ(search.Error(), 0u);
     }},
    {"a search of an empty folder gives only the dot entries",
     [](Fixture& f) {
         f.MakeFolder(f.Folder() + "\\d");
         EXPECT_EQ(Search(f.Folder() + "\\d\\*"), kDots);
     }},
    {"a search of a missing folder finds nothing",
     [](Fixture& f) { EXPECT_EQ(SearchError(f.Folder() + "\\missing\\*"), 3u); }},
    {"a search that matches no name finds nothing",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\d\\a.txt");
         EXPECT_EQ(SearchError(f.Folder() + "\\d\\*.none"), 0u) << "nothing left unseen";
     }},
    {"a search through a file finds nothing",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\f.txt");
         EXPECT_NE(SearchError(f.Folder() + "\\f.txt\\*"), 0u);
     }},
    {"a search in the long form lists the same entries",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\d\\a.txt");
         f.MakeFolder(f.Folder() + "\\d\\sub");
         EXPECT_EQ(Search(LongForm(f.Folder() + "\\d\\*")),
                   DotsAnd({{"a.txt", faArchive}, {"sub", faDirectory}}));
     }},

    // ---- Links
    {"a folder link is a link when named without a trailing separator",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_TRUE(platform::IsLink(layout.link));
         EXPECT_TRUE(platform::IsLink(LongForm(layout.link)));
     }},
    {"a folder link named with a trailing separator answers for its target",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_FALSE(platform::IsLink(layout.link + "\\"));
         EXPECT_FALSE(platform::IsLink(LongForm(layout.link + "\\")));
     }},
    {"a folder link is a folder with and without a trailing separator",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_TRUE(platform::FolderExists(layout.link));
         EXPECT_TRUE(platform::FolderExists(layout.link + "\\"));
         EXPECT_TRUE(platform::FolderExists(LongForm(layout.link)));
     }},
    {"a search lists a folder link as a folder with the reparse bit",
     [](Fixture& f) {
         MakeLinkLayout(f);
         EXPECT_EQ(Search(f.Folder() + "\\l\\*"), DotsAnd({{"link", faDirectory | faReparsePoint}}));
     }},
    {"a search through link\\* lists the target's entries",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_EQ(Search(layout.link + "\\*"), DotsAnd({{"in.txt", faArchive}}));
         EXPECT_EQ(Search(LongForm(layout.link) + "\\*"), DotsAnd({{"in.txt", faArchive}}));
         EXPECT_EQ(ReadAll(layout.link + "\\in.txt"), "in");
     }},
    {"real folders, files and missing entries are not links",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_FALSE(platform::IsLink(layout.target));
         EXPECT_FALSE(platform::IsLink(layout.target + "\\in.txt"));
         EXPECT_FALSE(platform::IsLink(layout.link + "\\in.txt"));
         EXPECT_FALSE(platform::IsLink(f.Folder() + "\\missing"));
     }},
    {"deleting a folder link as a file fails",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_EQ(platform::DeleteFileAt(layout.link), 5u);
         EXPECT_TRUE(platform::IsLink(layout.link));
         EXPECT_EQ(ReadAll(layout.target + "\\in.txt"), "in");
     }},
    {"removing a folder link named with a trailing separator leaves it and its full target",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_NE(platform::RemoveEmptyFolder(layout.link + "\\"), 0u);
         EXPECT_TRUE(platform::IsLink(layout.link));
         EXPECT_EQ(ReadAll(layout.target + "\\in.txt"), "in");
     }},
    {"removing a folder link removes the link alone",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_EQ(platform::RemoveEmptyFolder(layout.link), 0u);
         EXPECT_FALSE(platform::FolderExists(layout.link));
         EXPECT_EQ(ReadAll(layout.target + "\\in.txt"), "in");
     },
     "Wine looks through a Unix link and refuses with 145, as its target is not empty; Windows removes a junction "
     "by itself"},
    {"removing a link to an empty folder leaves that folder",
     [](Fixture& f) {
         const std::string target = f.Folder() + "\\empty";
         const std::string link = f.Folder() + "\\l\\link";
         f.MakeFolder(target);
         f.MakeFolderLink(link, target);
         EXPECT_EQ(platform::RemoveEmptyFolder(link), 0u);
         EXPECT_FALSE(platform::FolderExists(link));
         EXPECT_TRUE(platform::FolderExists(target));
     },
     "Wine looks through a Unix link and removes its empty target instead, leaving the link behind; Windows "
     "removes a junction by itself"},
    {"removing a folder link never touches its target",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         platform::RemoveLink(layout.link);
         EXPECT_EQ(ReadAll(layout.target + "\\in.txt"), "in");
     }},
    {"removing a link to an empty folder by the link's own handle leaves that folder",
     [](Fixture& f) {
         const std::string target = f.Folder() + "\\empty";
         const std::string link = f.Folder() + "\\l\\link";
         f.MakeFolder(target);
         f.MakeFolderLink(link, target);
         platform::RemoveLink(link);
         EXPECT_TRUE(platform::FolderExists(target));
         EXPECT_FALSE(platform::IsLink(target));
     }},
    {"removing a link by its own handle removes the link",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_EQ(platform::RemoveLink(layout.link), 0u);
         EXPECT_FALSE(platform::FolderExists(layout.link));
     },
     "Wine's handle on a Unix link answers for its target, so the link is never shown to be one and stays; "
     "Windows removes a junction by itself"},
    {"a real folder or file is no link to remove",
     [](Fixture& f) {
         f.MakeFolder(f.Folder() + "\\real");
         f.MakeFile(f.Folder() + "\\file.txt", "x");
         EXPECT_EQ(platform::RemoveLink(f.Folder() + "\\real"), platform::kErrorNotAReparsePoint);
         EXPECT_EQ(platform::RemoveLink(f.Folder() + "\\file.txt"), platform::kErrorNotAReparsePoint);
         EXPECT_TRUE(platform::FolderExists(f.Folder() + "\\real"));
         EXPECT_EQ(ReadAll(f.Folder() + "\\file.txt"), "x");
     }},
    {"a link whose target is gone is still there",
     [](Fixture& f) {
         const std::string target = f.Folder() + "\\gone";
         const std::string link = f.Folder() + "\\l\\link";
         f.MakeFolder(target);
         f.MakeFolderLink(link, target);
         ASSERT_EQ(platform::RemoveEmptyFolder(target), 0u);
         EXPECT_TRUE(platform::FolderExists(link));
         EXPECT_TRUE(platform::IsLink(link));
         EXPECT_EQ(Search(f.Folder() + "\\l\\*"), DotsAnd({{"link", faDirectory | faReparsePoint}}));
     },
     "Wine hides a Unix link whose target is gone (asked about, it gives 2; searches leave it out); Windows still "
     "shows such a junction"},

    // ---- Error texts and pauses
    {"the system's text for an error number ends with no line break",
     [](Fixture&) {
         for (unsigned error : {2u, 5u, 145u}) {
             const std::string text = platform::ErrorText(error);
             EXPECT_FALSE(text.empty()) << error;
             EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << error;
             EXPECT_NE(text.back(), ' ') << error;
         }
     }},
    {"an error number the system has no text for gives an empty text",
     [](Fixture&) { EXPECT_EQ(platform::ErrorText(0xDEAD), ""); }},
    {"a pause lasts about its time on the tick count",
     [](Fixture&) {
         const std::uint32_t start = platform::TickCount();
         platform::Pause(60);
         const std::uint32_t spent = platform::TickCount() - start;
         EXPECT_GE(spent, 45u);
         EXPECT_LT(spent, 1000u);
     }},

    // ---- Names outside the ANSI code page, and letter case
    {"a Cyrillic name round-trips through search and delete",
     [](Fixture& f) { NameRoundTrips(f, "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9.txt"); }},
    {"a CJK name round-trips through search and delete",
     [](Fixture& f) { NameRoundTrips(f, "\xE7\x9B\xAE\xE9\x8C\xB2.txt"); }},
    {"an emoji name round-trips through search and delete",
     [](Fixture& f) { NameRoundTrips(f, "\xF0\x9F\x98\x80.txt"); }},
    {"a name holding a lone surrogate round-trips through search and delete",
     [](Fixture& f) { NameRoundTrips(f, "a\xED\xA0\x80z.txt"); },
     "Wine keeps names as UTF-8 on the Unix side, which cannot hold a lone surrogate (creating one gives 2); NTFS "
     "takes any 16-bit units"},
    {"a folder named outside the ANSI code page is removed by its listed name",
     [](Fixture& f) {
         const std::string name = "\xE7\x9B\xAE\xE9\x8C\xB2 \xD0\x94\xD0\xBC \xF0\x9F\x98\x80";
         f.MakeFolder(f.Folder() + "\\" + name);
         ASSERT_EQ(Search(f.Folder() + "\\*"), DotsAnd({{name, faDirectory}}));
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder() + "\\" + ListedName(f.Folder())), 0u);
         EXPECT_EQ(Search(f.Folder() + "\\*"), kDots);
     }},
    {"names outside ASCII are found in another letter case",
     [](Fixture& f) {
         // "Дмитрий-Éte.txt", asked as "дМИТРИЙ-éTE.TXT" and searched as "дмит*".
         f.MakeFile(f.Folder() + "\\\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9-\xC3\x89te.txt", "x");
         EXPECT_EQ(ReadAll(f.Folder() + "\\\xD0\xB4\xD0\x9C\xD0\x98\xD0\xA2\xD0\xA0\xD0\x98\xD0\x99-\xC3\xA9TE.TXT"),
                   "x");
         EXPECT_EQ(Search(f.Folder() + "\\\xD0\xB4\xD0\xBC\xD0\xB8\xD1\x82*").size(), 1u);
     }},

    // ---- Long paths
    {"a path beyond 260 characters works in the long form",
     [](Fixture& f) {
         const std::string deep = LongForm(f.Folder() + "\\" + std::string(100, 'a') + "\\" + std::string(100, 'b') +
                                           "\\" + std::string(100, 'c'));
         f.MakeFile(deep + "\\f.txt", "deep");
         ASSERT_GT(deep.size(), 300u);
         EXPECT_EQ(ReadAll(deep + "\\f.txt"), "deep");
         EXPECT_EQ(Search(deep + "\\*"), DotsAnd({{"f.txt", faArchive}}));
         EXPECT_TRUE(platform::FolderExists(deep));
         EXPECT_FALSE(platform::IsLink(deep));
         EXPECT_EQ(platform::DeleteFileAt(deep + "\\f.txt"), 0u);
         EXPECT_EQ(platform::RemoveEmptyFolder(deep), 0u);
         EXPECT_FALSE(platform::FolderExists(deep));
     }},
    {"a usual-form path of 260 characters or more cannot be opened or deleted",
     [](Fixture& f) {
         const std::string deep = f.Folder() + "\\" + std::string(100, 'a') + "\\" + std::string(100, 'b') + "\\" +
                                  std::string(100, 'c');
         f.MakeFile(LongForm(deep) + "\\f.txt", "deep");
         EXPECT_NE(OpenError(deep + "\\f.txt"), 0u);
         EXPECT_NE(platform::DeleteFileAt(deep + "\\f.txt"), 0u);
         EXPECT_EQ(ReadAll(LongForm(deep) + "\\f.txt"), "deep");
     },
     "Wine's W calls have no MAX_PATH limit in the usual form; Windows without the long-path opt-in stops there"},
    {"a dot part in the long form is an invalid name 123",
     [](Fixture& f) { LongFormRefuses(f, LongForm(f.Folder() + "\\.\\d")); }},
    {"a dot-dot part in the long form is an invalid name 123",
     [](Fixture& f) { LongFormRefuses(f, LongForm(f.Folder() + "\\d\\..\\d")); }},
    {"a slash in the long form is an invalid name 123",
     [](Fixture& f) { LongFormRefuses(f, LongForm(f.Folder() + "/d")); }},
    {"a doubled separator in the long form is an invalid name 123",
     [](Fixture& f) { LongFormRefuses(f, LongForm(f.Folder() + "\\\\d")); }},

    // ---- Registry
    {"a DWORD value reads as type 4 with its four bytes",
     [](Fixture& f) {
         f.SetRegistryValue("Count", 4, std::string("\x07\x01\x00\x00", 4));
         const Value value = ReadValue(f.RegistryKey(), "Count");
         ASSERT_TRUE(value.found);
         EXPECT_EQ(value.type, 4u);
         EXPECT_EQ(value.bytes, std::string("\x07\x01\x00\x00", 4));
     }},
    {"a string value's text ends at its first zero",
     [](Fixture& f) {
         f.SetRegistryValue("Text", platform::kRegSz, Utf16(std::u16string(u"ab\0cd\0", 6)));
         const Value value = ReadValue(f.RegistryKey(), "Text");
         ASSERT_TRUE(value.found);
         EXPECT_EQ(value.type, platform::kRegSz);
         EXPECT_EQ(value.bytes.size(), 12u);
         EXPECT_EQ(TextOf(value), "ab");
     }},
    {"a string value stored without a terminating zero reads whole",
     [](Fixture& f) {
         f.SetRegistryValue("Text", platform::kRegSz, Utf16(u"xy"));
         const Value value = ReadValue(f.RegistryKey(), "Text");
         ASSERT_TRUE(value.found);
         EXPECT_EQ(value.bytes.size(), 4u);
         EXPECT_EQ(TextOf(value), "xy");
     }},
    {"a string value outside the ANSI code page reads whole",
     [](Fixture& f) {
         // Cyrillic, CJK, an emoji and a lone surrogate.
         f.SetRegistryValue("Text", platform::kRegSz,
                            Utf16(u"\u0414\u043C \u76EE \U0001F600 " + std::u16string(1, char16_t(0xD800)) + u'\0'));
         const Value value = ReadValue(f.RegistryKey(), "Text");
         ASSERT_TRUE(value.found);
         EXPECT_EQ(TextOf(value), "\xD0\x94\xD0\xBC \xE7\x9B\xAE \xF0\x9F\x98\x80 \xED\xA0\x80");
     }},
    {"an expandable string value reads as type 2, unexpanded",
     [](Fixture& f) {
         f.SetRegistryValue("Path", platform::kRegExpandSz, Utf16(u"%APPDATA%\\Trovamix") + std::string(2, '\0'));
         const Value value = ReadValue(f.RegistryKey(), "Path");
         ASSERT_TRUE(value.found);
         EXPECT_EQ(value.type, platform::kRegExpandSz);
         EXPECT_EQ(TextOf(value), "%APPDATA%\\Trovamix");
     }},
    {"a value asked for with too small a buffer fails and gives its size",
     [](Fixture& f) {
         f.SetRegistryValue("Text", platform::kRegSz, Utf16(u"abc") + std::string(2, '\0'));
         platform::RegistryKey key = 0;
         ASSERT_TRUE(platform::OpenRegistryKey(platform::RootKey::CurrentUser, f.RegistryKey(), platform::kKeyRead, key));
         std::uint8_t data[2] = {};
         std::uint32_t type = 0;
         std::uint32_t size = sizeof data;
         EXPECT_FALSE(platform::QueryRegistryValue(key, "Text", type, data, size));
         EXPECT_EQ(size, 8u);
         platform::CloseRegistryKey(key);
     }},
    {"a missing value is not found",
     [](Fixture& f) {
         f.SetRegistryValue("Present", 4, std::string(4, '\0'));
         EXPECT_TRUE(ReadValue(f.RegistryKey(), "Present").found);
         EXPECT_FALSE(ReadValue(f.RegistryKey(), "Missing").found);
     }},
    {"a missing key does not open",
     [](Fixture& f) {
         f.SetRegistryValue("Present", 4, std::string(4, '\0'));
         platform::RegistryKey key = 0;
         EXPECT_FALSE(platform::OpenRegistryKey(platform::RootKey::CurrentUser, f.RegistryKey() + "\\Missing",
                                                platform::kKeyRead, key));
     }},
    {"key and value names are found in another letter case",
     [](Fixture& f) {
         f.SetRegistryValue("MixedCase", 4, std::string("\x01\x00\x00\x00", 4));
         std::string upper = f.RegistryKey();
         for (char& c : upper)
             if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
         EXPECT_TRUE(ReadValue(upper, "mixedcase").found);
     }},
    {"the default value is read by an empty name",
     [](Fixture& f) {
         f.SetRegistryValue("", platform::kRegSz, Utf16(u"default") + std::string(2, '\0'));
         const Value value = ReadValue(f.RegistryKey(), "");
         ASSERT_TRUE(value.found);
         EXPECT_EQ(TextOf(value), "default");
     }},

    // ---- The shell's folders
    {"the application-data folder is found and exists",
     [](Fixture& f) {
         f.ShowAppDataFolder();
         platform::ItemList list = nullptr;
         ASSERT_TRUE(platform::ShellFolderLocation(nullptr, platform::kCsidlAppData, list));
         std::string path;
         EXPECT_TRUE(platform::ShellPathFromItemList(list, path));
         EXPECT_FALSE(path.empty());
         EXPECT_TRUE(platform::FolderExists(path));
         EXPECT_TRUE(platform::ShellFreeItemList(list));
     }},
    {"a shell that cannot give the application-data folder says so",
     [](Fixture& f) {
         f.HideAppDataFolder();
         platform::ItemList list = nullptr;
         EXPECT_FALSE(platform::ShellFolderLocation(nullptr, platform::kCsidlAppData, list));
     }},
    {"an unknown shell folder id is not found",
     [](Fixture& f) {
         f.ShowAppDataFolder();
         platform::ItemList list = nullptr;
         EXPECT_FALSE(platform::ShellFolderLocation(nullptr, 0x77, list));
     }},
};

class PlatformContract : public ::testing::TestWithParam<Row> {};

TEST_P(PlatformContract, Row) {
    const Row& row = GetParam();
    if (row.wineDiffers && contract::OnWine()) GTEST_SKIP() << "runs on the fake only: " << row.wineDiffers;
    const std::unique_ptr<Fixture> fixture = contract::NewFixture();
    row.check(*fixture);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Wine, PlatformContract, ::testing::ValuesIn(kRows), LabelName());
#else
INSTANTIATE_TEST_SUITE_P(Fake, PlatformContract, ::testing::ValuesIn(kRows), LabelName());
#endif

}  // namespace
