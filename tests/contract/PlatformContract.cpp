// What the system answers, row by row, asked only through platform/Platform.h.
// The same rows run on the in-memory fake (unit tests) and on the real Win32
// layer under Wine, so the fake cannot drift from the system unnoticed.
//
// Two kinds of row run on one side only, each saying why:
// - wineDiffers: Wine answers unlike Windows, and the fake follows Windows.
//   Among them is the one thing in the Win32 layer that no test under Wine
//   reaches: the line of platform::RemoveLink that removes a link once a
//   handle opened on it shows the reparse bit. Wine's only links are Unix
//   symbolic links, whose handle always answers for the target (and
//   CreateSymbolicLinkW and junctions make nothing), so under Wine RemoveLink
//   always stops before that line. The fake row "removing a link by its own
//   handle removes the link" stands in for it.
// - fakeHasNot: how the Windows layer turns what the system stores into the
//   program's values (a registry string's bytes); the fake holds the values
//   as read, so only the real system can answer. The layer's handling of
//   answers no system gives on demand (a value that changes between the two
//   reads) is tested natively in tests/unit/RegistryReadTest.cpp.
#include "Fixture.h"
#include "LabelName.h"
#include "Utf16Bytes.h"

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using contract::Fixture;
using contract::kHidden;
using contract::kReadOnly;
using contract::kSystem;
using Outcome = platform::RegistryString::Outcome;

// An entry as a listing gives it, in short: "file", "folder", "link" (to a
// folder) or "read-only file".
std::string Kind(const platform::FolderEntry& entry) {
    // The order decides: a folder link carries both marks and must answer "link" before the plain
    // folder test sees it. A link's own read-only mark is left out of the answer.
    if (entry.link && entry.folder) return "link";
    if (entry.link) return "file link";
    if (entry.folder) return entry.readOnly ? "read-only folder" : "folder";
    return entry.readOnly ? "read-only file" : "file";
}

using Listing = std::map<std::string, std::string>;

// Keyed by name, so rows compare whole listings without relying on the order the system gives them
// in. The error is dropped here: a missing folder yields an empty map just as an empty folder
// does, and a row that must tell them apart asks ListError too.
Listing List(const std::string& folder) {
    Listing found;
    platform::ListFolder(folder, [&found](const platform::FolderEntry& entry) { found[entry.name] = Kind(entry); });
    return found;
}

// Why a listing stopped.
unsigned ListError(const std::string& folder) {
    return platform::ListFolder(folder, [](const platform::FolderEntry&) {});
}

// A failed read gives a marker no row uses as a file's content, so comparing against the expected
// bytes fails instead of passing on part of the file. Pieces gathered before the failure are
// thrown away.
std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (platform::ReadFileInPieces(path, [&bytes](const char* data, std::size_t size) {
            bytes.append(data, size);
            return true;
        }) != 0)
        return "(cannot read)";
    return bytes;
}

// The callback takes each piece and asks for more, so the number returned comes from opening or
// reading the file and not from an early stop.
unsigned ReadError(const std::string& path) {
    return platform::ReadFileInPieces(path, [](const char*, std::size_t) { return true; });
}

// The one entry that a listing of the folder gives, as the system spells it.
std::string ListedName(const std::string& folder) {
    // Holds the last entry given, so it names the right one just when the folder has a single
    // entry; an empty folder gives an empty name.
    std::string name;
    platform::ListFolder(folder, [&name](const platform::FolderEntry& entry) { name = entry.name; });
    return name;
}

platform::RegistryString ReadValue(const std::string& keyPath, const std::string& name) {
    const auto key = platform::OpenRegistryKey(platform::RootKey::CurrentUser, keyPath);
    // A key that does not open comes back as Unreadable, which matches neither the Text nor the
    // NotText that rows expect, so a failed set-up cannot pass for an answer.
    if (!key) return {Outcome::Unreadable, "(no key)"};
    return key->ReadString(name);
}

std::string TextOf(const std::string& keyPath, const std::string& name) {
    const platform::RegistryString value = ReadValue(keyPath, name);
    return value.outcome == Outcome::Text ? value.text : "(not text)";
}

// ---- Rows that share a body -------------------------------------------------

// A file named outside the ANSI code page, or with a name the usual path
// form would change, is listed under its own name, read and deleted by it.
void NameRoundTrips(Fixture& f, const std::string& name) {
    // A folder of its own keeps the file the single entry, as ListedName needs.
    const std::string folder = f.Folder() + "\\d";
    f.MakeFile(folder + "\\" + name, "x");
    // Asserted, since the steps below build their paths from the listed name: without an entry
    // that path would be the folder's own with a separator after it.
    ASSERT_EQ(List(folder), (Listing{{name, "file"}}));
    // Reads by the name the listing gave, not by the one passed in: listing a name and then using
    // it is the path being tested, so a change of spelling on the way would show here.
    EXPECT_EQ(ReadAll(folder + "\\" + ListedName(folder)), "x");
    EXPECT_EQ(platform::DeleteFileAt(folder + "\\" + ListedName(folder)), 0u);
    EXPECT_EQ(List(folder), Listing());
}

// A link C:\...\l\link to C:\...\target, which holds in.txt.
struct LinkLayout {
    std::string target, link;
};

// The target is kept non-empty on purpose: a removal that went through the link would be refused
// or would lose in.txt, and rows look for both. The link sits in a folder "l" apart from the
// target, so a listing of "l" shows the link alone.
LinkLayout MakeLinkLayout(Fixture& f) {
    LinkLayout layout{f.Folder() + "\\target", f.Folder() + "\\l\\link"};
    f.MakeFile(layout.target + "\\in.txt", "in");
    f.MakeFolderLink(layout.link, layout.target);
    return layout;
}

// ---- The table ----------------------------------------------------------------

struct Row {
    const char* label;
    // A plain function pointer, which a lambda without captures converts to. A row therefore
    // carries no state, and what it needs it gets from the fixture.
    void (*check)(Fixture& f);
    // Set when Wine answers unlike Windows, which the fake follows: why.
    const char* wineDiffers = nullptr;
    // Set when only the real system can answer: why.
    const char* fakeHasNot = nullptr;
};

// GoogleTest finds this by its name and argument type when it prints a parameter; without it a
// failing row would be shown as the raw bytes of the struct.
void PrintTo(const Row& row, std::ostream* out) { *out << row.label; }

// One reason shared by the four rows that store raw bytes, so they leave the fake's side together.
const char kStoredBytes[] = "the fake holds a value as the text it reads as; how stored bytes become that text is the "
                            "Windows layer's";

// A row with no reason runs on both sides. The two reasons are told apart by position alone: a
// fakeHasNot reason needs a nullptr before it, or it would be read as wineDiffers and drop the row
// from the wrong side.
const Row kRows[] = {
    // ---- The executable
    {"the executable's path is a whole absolute path",
     [](Fixture&) {
         const std::string path = platform::ExecutablePath();
         // Asserted because the lines below cut the text by position: with 3 characters, size() -
         // 4 would wrap round to a huge number and substr would throw.
         ASSERT_GT(path.size(), 3u);
         // For a path such as "C:\app\x.exe" the two characters from position 1 are ":\", which
         // rules out a relative path and one in a prefixed long form.
         EXPECT_EQ(path.substr(1, 2), ":\\");
         EXPECT_EQ(path.substr(path.size() - 4), ".exe");
     }},

    // ---- Reading files
    {"reading a missing file gives 2",
     [](Fixture& f) {
         // The folder is made so that the last part alone is missing. That is what separates 2
         // here from the 3 of the next row, where a part on the way is missing.
         f.MakeFolder(f.Folder() + "\\d");
         EXPECT_EQ(ReadError(f.Folder() + "\\d\\missing.txt"), 2u);
     }},
    {"reading a file in a missing folder gives 3",
     [](Fixture& f) { EXPECT_EQ(ReadError(f.Folder() + "\\missing\\f.txt"), 3u); }},
    {"reading a file below a file gives 3",
     [](Fixture& f) {
         // The file stands where the path needs a folder, so the way to g.txt breaks off before
         // the last part: 3, not 2.
         f.MakeFile(f.Folder() + "\\f.txt", "x");
         EXPECT_EQ(ReadError(f.Folder() + "\\f.txt\\g.txt"), 3u);
     }},
    {"reading a folder is refused with 5",
     [](Fixture& f) {
         f.MakeFolder(f.Folder() + "\\d");
         EXPECT_EQ(ReadError(f.Folder() + "\\d"), 5u);
     }},
    {"a file is read whole, in order, in pieces that are never empty",
     [](Fixture& f) {
         // The length 5 is given so that the zero byte stays in; read as a plain C string the text
         // would end after "ab". In all 5 + 200000 + 3 = 200008 bytes, with different text at both
         // ends, so a piece lost or out of place there changes the result.
         const std::string bytes = std::string("ab\0cd", 5) + std::string(200000, 'x') + "end";
         f.MakeFile(f.Folder() + "\\f.bin", bytes);
         std::string read;
         bool emptyPiece = false;
         EXPECT_EQ(platform::ReadFileInPieces(f.Folder() + "\\f.bin",
                                              [&](const char* data, std::size_t size) {
                                                  // Once set, the flag stays set, so one empty piece
                                                  // among many is still seen after the reading ends.
                                                  emptyPiece = emptyPiece || size == 0;
                                                  read.append(data, size);
                                                  return true;
                                              }),
                   0u);
         EXPECT_EQ(read, bytes);
         EXPECT_FALSE(emptyPiece);
     }},
    {"an empty file gives no piece",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\empty.txt");
         int pieces = 0;
         // The comma counts the piece first and then returns true. The count must stay at 0: a
         // callback made with size 0 for an empty file would raise it to 1.
         EXPECT_EQ(platform::ReadFileInPieces(f.Folder() + "\\empty.txt",
                                              [&pieces](const char*, std::size_t) { return ++pieces, true; }),
                   0u);
         EXPECT_EQ(pieces, 0);
     }},
    {"reading stops when the reader says so",
     [](Fixture& f) {
         // The file has to be larger than one piece for this row to tell anything: given whole in
         // a single piece, it would count 1 whether or not the stop was obeyed.
         f.MakeFile(f.Folder() + "\\f.bin", std::string(300000, 'x'));
         int pieces = 0;
         EXPECT_EQ(platform::ReadFileInPieces(f.Folder() + "\\f.bin",
                                              [&pieces](const char*, std::size_t) { return ++pieces, false; }),
                   0u);
         EXPECT_EQ(pieces, 1);
         // Deleting is the proof that the early stop closed the file: a handle left open by the
         // reading would make this fail with 32, as the row on deleting during a read shows.
         EXPECT_EQ(platform::DeleteFileAt(f.Folder() + "\\f.bin"), 0u) << "the file was closed";
     }},
    {"a file another program reads can be read too",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\held.txt", "held");
         // The holder shares reading but not deletion, so the same set-up lets this read through
         // and makes the deletion in a later row fail.
         f.HoldOpen(f.Folder() + "\\held.txt");
         EXPECT_EQ(ReadAll(f.Folder() + "\\held.txt"), "held");
     }},

    // ---- Deleting files and removing folders
    {"deleting a read-only file fails with 5",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\ro.txt", "x", kReadOnly);
         EXPECT_EQ(platform::DeleteFileAt(f.Folder() + "\\ro.txt"), 5u);
         // Read back after the refusal, so a deletion that reports failure but still empties or
         // removes the file is caught.
         EXPECT_EQ(ReadAll(f.Folder() + "\\ro.txt"), "x");
     }},
    {"deleting a file held open without delete sharing fails with 32",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\held.txt", "x");
         f.HoldOpen(f.Folder() + "\\held.txt");
         EXPECT_EQ(platform::DeleteFileAt(f.Folder() + "\\held.txt"), 32u);
         // The name is also listed after a pending deletion, so the 32 above is what tells the two
         // cases apart: here nothing was deleted at all.
         EXPECT_EQ(List(f.Folder()), (Listing{{"held.txt", "file"}}));
     }},
    {"deleting a file while this program reads it fails with 32",
     [](Fixture& f) {
         const std::string path = f.Folder() + "\\open.txt";
         // One byte is enough, but the file may not be empty: an empty file gives no piece, the
         // callback would not run, and error would keep its 0.
         f.MakeFile(path, "x");
         unsigned error = 0;
         platform::ReadFileInPieces(path, [&](const char*, std::size_t) {
             // Called while the reader still has the file open. The 32 shows that the platform's
             // own reading does not share deletion, so a file cannot be deleted from inside its
             // own read callback.
             error = platform::DeleteFileAt(path);
             return true;
         });
         EXPECT_EQ(error, 32u);
         // The same call works once ReadFileInPieces has returned, so the refusal came from the
         // open file and the reading has let it go.
         EXPECT_EQ(platform::DeleteFileAt(path), 0u);
     }},
    {"deleting a hidden system file works",
     [](Fixture& f) {
         const std::string path = f.Folder() + "\\hs.txt";
         // The marks are 2 | 4 = 6, without the read-only bit: of the three marks, read-only is
         // the one that stops a deletion.
         f.MakeFile(path, "x", kHidden | kSystem);
         EXPECT_EQ(platform::DeleteFileAt(path), 0u);
         EXPECT_EQ(ReadError(path), 2u);
     }},
    {"deleting a folder as a file fails with 5",
     [](Fixture& f) {
         f.MakeFolder(f.Folder() + "\\d");
         EXPECT_EQ(platform::DeleteFileAt(f.Folder() + "\\d"), 5u);
         EXPECT_TRUE(platform::FolderExists(f.Folder() + "\\d"));
     }},
    {"deleting a missing file gives 2, in a missing folder 3",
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
    {"removing a missing folder gives 2, in a missing folder 3",
     [](Fixture& f) {
         // The missing folder is the last part of the path here and gives 2; one line below, a
         // part before the last is missing and gives 3. A listing of the same missing folder gives
         // 3, so callers cannot share one test for "not there" between the two calls.
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder() + "\\missing"), 2u);
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder() + "\\missing\\d"), 3u);
     }},
    {"removing a non-empty folder fails with 145",
     [](Fixture& f) {
         // Making the file makes its parent "d" too.
         f.MakeFile(f.Folder() + "\\d\\f.txt", "x");
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder() + "\\d"), 145u);
         EXPECT_TRUE(platform::FolderExists(f.Folder() + "\\d"));
         EXPECT_EQ(ReadAll(f.Folder() + "\\d\\f.txt"), "x");
     }},
    {"removing a read-only folder fails with 5",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\d";
         f.MakeFolder(folder + "\\ro", kReadOnly);
         // Checks first that the mark took hold, so that the 5 below can be put down to it.
         EXPECT_EQ(List(folder), (Listing{{"ro", "read-only folder"}}));
         EXPECT_EQ(platform::RemoveEmptyFolder(folder + "\\ro"), 5u);
         EXPECT_TRUE(platform::FolderExists(folder + "\\ro"));
     },
     "Wine keeps no read-only mark on a folder (it reads back as a plain folder) and removes it; Windows refuses "
     "to remove a read-only folder"},
    {"removing a file as a folder fails with 267",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\f.txt", "x");
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder() + "\\f.txt"), 267u);
         EXPECT_EQ(ReadAll(f.Folder() + "\\f.txt"), "x");
     }},
    {"removing a folder while it is being listed fails with 32",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\d";
         f.MakeFile(folder + "\\f.txt");
         unsigned error = 0;
         platform::ListFolder(folder, [&](const platform::FolderEntry&) {
             // The file goes first, so that a non-empty folder (145) is not the reason for the
             // refusal. What still holds the folder is the listing itself, hence 32.
             platform::DeleteFileAt(folder + "\\f.txt");
             error = platform::RemoveEmptyFolder(folder);
         });
         EXPECT_EQ(error, 32u);
         // Works once the listing has ended: a caller removes a folder after ListFolder returns,
         // not from within its callback.
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 0u);
     }},
    {"files deleted while their folder is listed do not cut the listing short",
     [](Fixture& f) {
         // The expected listing is built beside the files, so both sides hold the same six names
         // however the loop is changed.
         const std::string folder = f.Folder() + "\\d";
         Listing expected;
         for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt", "6.txt"}) {
             f.MakeFile(folder + "\\" + name, "x");
             expected[name] = "file";
         }
         Listing seen;
         EXPECT_EQ(platform::ListFolder(folder,
                                        [&](const platform::FolderEntry& entry) {
                                            seen[entry.name] = Kind(entry);
                                            // Deletes each entry as it is given. A listing that
                                            // kept its place by counting would then skip: with
                                            // 1.txt gone, 2.txt moves into first place and the
                                            // second entry is already 3.txt.
                                            EXPECT_EQ(platform::DeleteFileAt(folder + "\\" + entry.name), 0u);
                                        }),
                   0u);
         EXPECT_EQ(seen, expected);
         // Shows that the six deletions really emptied the folder, and that the listing no longer
         // holds it.
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 0u);
     }},

    // ---- Pending deletion
    {"a file held open with delete sharing is deleted, but its name stays until the holder lets go",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\d";
         const std::string path = folder + "\\held.txt";
         f.MakeFile(path, "x");
         f.HoldOpenSharingDelete(path);
         // The deletion is accepted because the holder shares it, but Windows takes the name away
         // only when the last handle closes. A result of 0 therefore does not mean that the name
         // is gone.
         EXPECT_EQ(platform::DeleteFileAt(path), 0u);
         EXPECT_EQ(List(folder), (Listing{{"held.txt", "file"}}));
         // A name in this state still answers as a plain file and is not mistaken for a link.
         EXPECT_FALSE(platform::IsLink(path));
         // The leftover name counts as an entry, so the folder is refused as not empty though its
         // one file was deleted with success. Removing the folder can work only after the holder
         // lets go.
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 145u);
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 145u) << "a second try changes nothing while it is held";
         // Letting go completes the deletion with no further call from the program, as the three
         // checks below show.
         f.LetGo(path);
         EXPECT_EQ(List(folder), Listing());
         EXPECT_EQ(ReadError(path), 2u);
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 0u);
     }},
    {"a file held open with delete sharing that is let go before its deletion is deleted at once",
     [](Fixture& f) {
         const std::string path = f.Folder() + "\\d\\held.txt";
         f.MakeFile(path, "x");
         f.HoldOpenSharingDelete(path);
         // Shows that a holder which shares deletion does not stand in the way of reading either.
         EXPECT_EQ(ReadAll(path), "x");
         f.LetGo(path);
         EXPECT_EQ(platform::DeleteFileAt(path), 0u);
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder() + "\\d"), 0u);
     }},
    {"deleting a name pending deletion again counts as done",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\d";
         const std::string path = folder + "\\held.txt";
         f.MakeFile(path, "x");
         f.HoldOpenSharingDelete(path);
         // Asserted, because the second deletion below means nothing unless the first has put the
         // name into its pending state.
         ASSERT_EQ(platform::DeleteFileAt(path), 0u);
         // Gives 0, not 2 or 5: whoever deletes twice need not remember that the first deletion is
         // still waiting for its holder.
         EXPECT_EQ(platform::DeleteFileAt(path), 0u);
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 145u) << "the name still keeps its folder";
         f.LetGo(path);
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 0u);
     }},
    {"a name pending deletion cannot be read",
     [](Fixture& f) {
         const std::string path = f.Folder() + "\\held.txt";
         f.MakeFile(path, "x");
         f.HoldOpenSharingDelete(path);
         ASSERT_EQ(platform::DeleteFileAt(path), 0u);
         EXPECT_EQ(ReadError(path), 5u);
     },
     "Wine lets a name pending deletion be opened again; Windows refuses with 5, as DeleteFile's documentation "
     "says"},
    {"a folder removed while another program holds it with delete sharing stays until it lets go",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\watched";
         f.MakeFolder(folder);
         // Held as a file is held in the rows above, but on a folder, the way a program that
         // watches a folder for changes keeps it open.
         f.HoldOpenSharingDelete(folder);
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 0u);
         // Still there right after a removal that gave 0, so a success followed by FolderExists
         // being true is a legitimate pair of answers.
         EXPECT_TRUE(platform::FolderExists(folder));
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 0u) << "removing it again counts as done";
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder()), 145u) << "it keeps its parent";
         f.LetGo(folder);
         EXPECT_FALSE(platform::FolderExists(folder));
         // This removes the row's own folder as well, so a fixture has to cope with its folder
         // being gone when the row ends.
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder()), 0u);
     }},

    {"a folder pending deletion cannot be listed",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\watched";
         f.MakeFolder(folder);
         f.HoldOpenSharingDelete(folder);
         // Asserted for the same reason as with files: without a removal that is pending, the
         // listing below would simply succeed.
         ASSERT_EQ(platform::RemoveEmptyFolder(folder), 0u);
         EXPECT_EQ(ListError(folder), 5u);
     },
     "Wine lets a folder pending deletion be opened again; Windows refuses every new handle on it with 5"},

    // ---- Listing folders
    {"a listing gives every entry, hidden, system and read-only ones too, and never the dot entries",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\d";
         f.MakeFile(folder + "\\plain.txt");
         f.MakeFile(folder + "\\hidden.txt", "", kHidden);
         f.MakeFile(folder + "\\system.txt", "", kSystem);
         // All three marks together, 2 | 4 | 1 = 7. Just the read-only one shows in the listed
         // kind; hidden and system neither hide an entry nor change how it is described.
         f.MakeFile(folder + "\\all.txt", "", kHidden | kSystem | kReadOnly);
         f.MakeFolder(folder + "\\sub", kHidden);
         // The whole map is compared, so "." or ".." would show up as extra entries and fail the
         // row.
         EXPECT_EQ(List(folder), (Listing{{"plain.txt", "file"},
                                          {"hidden.txt", "file"},
                                          {"system.txt", "file"},
                                          {"all.txt", "read-only file"},
                                          {"sub", "folder"}}));
     }},
    {"a read-only file's own mark is read by its path",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\ro.txt", "x", kReadOnly);
         f.MakeFile(f.Folder() + "\\plain.txt", "x");
         EXPECT_TRUE(platform::IsReadOnly(f.Folder() + "\\ro.txt"));
         EXPECT_FALSE(platform::IsReadOnly(f.Folder() + "\\plain.txt"));
         // A missing file answers false rather than an error, so this call cannot be used to find
         // out whether something exists.
         EXPECT_FALSE(platform::IsReadOnly(f.Folder() + "\\missing.txt"));
     }},
    {"a read-only folder's own mark is read by its path",
     [](Fixture& f) {
         f.MakeFolder(f.Folder() + "\\ro", kReadOnly);
         EXPECT_TRUE(platform::IsReadOnly(f.Folder() + "\\ro"));
         EXPECT_FALSE(platform::IsReadOnly(f.Folder()));
     },
     "Wine keeps no read-only mark on a folder"},
    {"a listing of an empty folder gives nothing and no error",
     [](Fixture& f) {
         f.MakeFolder(f.Folder() + "\\d");
         EXPECT_EQ(List(f.Folder() + "\\d"), Listing());
         // Asked separately because List drops the error: the empty map above would look the same
         // if the listing had failed.
         EXPECT_EQ(ListError(f.Folder() + "\\d"), 0u);
     }},
    {"a listing run to the folder's end gives no error",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\d\\a.txt");
         f.MakeFolder(f.Folder() + "\\d\\sub");
         EXPECT_EQ(ListError(f.Folder() + "\\d"), 0u);
     }},
    {"a listing of a missing folder gives 3",
     [](Fixture& f) {
         // Listing looks inside the folder, so the folder itself is already a part on the way: 3
         // at either depth, never the 2 that removing it gives.
         EXPECT_EQ(ListError(f.Folder() + "\\missing"), 3u);
         EXPECT_EQ(ListError(f.Folder() + "\\missing\\deeper"), 3u);
     }},
    {"a listing of a file fails",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\f.txt");
         // Only a failure is expected here, with no particular number, so callers should not
         // compare this error with one.
         EXPECT_NE(ListError(f.Folder() + "\\f.txt"), 0u);
     }},

    // ---- Links
    {"a folder link is a link when named without a trailing separator",
     [](Fixture& f) { EXPECT_TRUE(platform::IsLink(MakeLinkLayout(f).link)); }},
    {"a folder link named with a trailing separator answers for its target",
     [](Fixture& f) { EXPECT_FALSE(platform::IsLink(MakeLinkLayout(f).link + "\\")); }},
    {"a folder link is a folder with and without a trailing separator",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_TRUE(platform::FolderExists(layout.link));
         // Both forms answer true, while IsLink changes with the separator. A path has to lose its
         // trailing separator before it is asked whether it is a link.
         EXPECT_TRUE(platform::FolderExists(layout.link + "\\"));
     }},
    {"a listing gives a folder link as a link to a folder",
     [](Fixture& f) {
         MakeLinkLayout(f);
         EXPECT_EQ(List(f.Folder() + "\\l"), (Listing{{"link", "link"}}));
     }},
    {"a listing of a folder link gives its target's entries",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_EQ(List(layout.link), (Listing{{"in.txt", "file"}}));
         // Reading follows the link as listing does, which is why a walk through folders has to
         // ask about links before it goes down into one.
         EXPECT_EQ(ReadAll(layout.link + "\\in.txt"), "in");
     }},
    {"real folders, files and missing entries are not links",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_FALSE(platform::IsLink(layout.target));
         EXPECT_FALSE(platform::IsLink(layout.target + "\\in.txt"));
         // The path leads through a link, but the question is about its last part alone, and that
         // is an ordinary file. Whether a parent is a link has to be asked of the parent.
         EXPECT_FALSE(platform::IsLink(layout.link + "\\in.txt"));
         EXPECT_FALSE(platform::IsLink(f.Folder() + "\\missing"));
     }},
    {"deleting a folder link as a file fails",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         // A folder link is a folder to DeleteFileAt and gets the same 5 as a real one.
         EXPECT_EQ(platform::DeleteFileAt(layout.link), 5u);
         EXPECT_TRUE(platform::IsLink(layout.link));
         EXPECT_EQ(ReadAll(layout.target + "\\in.txt"), "in");
     }},
    {"removing a folder link named with a trailing separator leaves it and its full target",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         // With the separator the path means the target, which is refused here only because in.txt
         // is in it. The number is left open; what counts is that neither the link nor the
         // target's file is lost.
         EXPECT_NE(platform::RemoveEmptyFolder(layout.link + "\\"), 0u);
         EXPECT_TRUE(platform::IsLink(layout.link));
         EXPECT_EQ(ReadAll(layout.target + "\\in.txt"), "in");
     }},
    {"removing a folder link removes the link alone",
     [](Fixture& f) {
         const LinkLayout layout = MakeLinkLayout(f);
         EXPECT_EQ(platform::RemoveEmptyFolder(layout.link), 0u);
         EXPECT_FALSE(platform::FolderExists(layout.link));
         // The target held a file all along and the removal still gave 0, so it was the link that
         // was removed and not the folder behind it.
         EXPECT_EQ(ReadAll(layout.target + "\\in.txt"), "in");
     },
     "Wine looks through a Unix link and refuses with 145, as its target is not empty; Windows removes a junction "
     "by itself"},
    {"removing a link to an empty folder leaves that folder",
     [](Fixture& f) {
         const std::string target = f.Folder() + "\\empty";
         const std::string link = f.Folder() + "\\l\\link";
         // The target is empty on purpose: a removal that went through the link would then succeed
         // with the same 0, and the two checks at the end are what tell which of them went.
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
         // The result is not looked at, because it differs by side: the fake removes the link,
         // Wine leaves it. What holds on both is that the target keeps its file.
         platform::RemoveLink(layout.link);
         EXPECT_EQ(ReadAll(layout.target + "\\in.txt"), "in");
     }},
    {"removing a link to an empty folder by the link's own handle leaves that folder",
     [](Fixture& f) {
         const std::string target = f.Folder() + "\\empty";
         const std::string link = f.Folder() + "\\l\\link";
         f.MakeFolder(target);
         f.MakeFolderLink(link, target);
         // The harder case for the same promise: with an empty target no error 145 would stop a
         // removal aimed at the wrong folder.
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
         // 4390 is the answer for something that exists but is no link. RemoveLink makes sure of
         // that before it removes anything, so a real folder handed to it by mistake stays, even
         // when empty as here.
         EXPECT_EQ(platform::RemoveLink(f.Folder() + "\\real"), 4390u);
         EXPECT_EQ(platform::RemoveLink(f.Folder() + "\\file.txt"), 4390u);
         EXPECT_TRUE(platform::FolderExists(f.Folder() + "\\real"));
         EXPECT_EQ(ReadAll(f.Folder() + "\\file.txt"), "x");
     }},
    {"a link whose target is gone is still there",
     [](Fixture& f) {
         const std::string target = f.Folder() + "\\gone";
         const std::string link = f.Folder() + "\\l\\link";
         f.MakeFolder(target);
         f.MakeFolderLink(link, target);
         // The target goes after the link has been made, which leaves the link pointing at
         // nothing; asserted, since the row is about that state.
         ASSERT_EQ(platform::RemoveEmptyFolder(target), 0u);
         // FolderExists speaks for the link itself here, so true does not promise that there is a
         // folder to list behind it.
         EXPECT_TRUE(platform::FolderExists(link));
         EXPECT_TRUE(platform::IsLink(link));
         EXPECT_EQ(List(f.Folder() + "\\l"), (Listing{{"link", "link"}}));
     },
     "Wine hides a Unix link whose target is gone (asked about, it gives 2; listings leave it out); Windows still "
     "shows such a junction"},

    // ---- What only the Linux side can make, under Wine
    {"a Unix link to a file is listed as a plain file, and deleting it touches neither it nor its target",
     [](Fixture& f) {
         const std::string target = f.Folder() + "\\outside\\notes.txt";
         const std::string folder = f.Folder() + "\\data";
         f.MakeFile(target, "precious");
         f.MakeUnixFileLink(folder + "\\linkfile", target);
         EXPECT_EQ(List(folder), (Listing{{"linkfile", "file"}}));
         // The listing gives no hint that the entry leads elsewhere, as the line above shows, so
         // the deletion has to find out by itself and refuse with an error of the platform's own.
         EXPECT_EQ(platform::DeleteFileAt(folder + "\\linkfile"), platform::kErrorLeadsElsewhere);
         EXPECT_EQ(ReadAll(target), "precious");
         EXPECT_EQ(List(folder), (Listing{{"linkfile", "file"}}));
     }},
    {"a name holding a backslash is listed whole, and a path joined from it reads through the link it begins with",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\data";
         f.MakeFile(f.Folder() + "\\outside\\precious\\in.txt", "in");
         f.MakeFolderLink(folder + "\\lnk", f.Folder() + "\\outside");
         // One entry whose name is "lnk\precious", an empty folder beside the link "lnk". Joined
         // to its parent it gives the same text as the folder "precious" reached through the link.
         f.MakeUnixName(folder, "lnk\\precious", true);
         f.MakeUnixName(folder, "lnk\\notes.txt", false);
         EXPECT_EQ(List(folder), (Listing{{"lnk", "link"}, {"lnk\\precious", "folder"}, {"lnk\\notes.txt", "file"}}));
         // The path is split at the backslash, so it goes through lnk to outside\precious and
         // finds in.txt, not the empty folder that was listed. A listed name that holds a
         // backslash must therefore not be joined into a path for deletion.
         EXPECT_EQ(List(folder + "\\lnk\\precious"), (Listing{{"in.txt", "file"}})) << "the target's folder";
     }},

    // ---- Error texts and pauses
    {"the system's text for an error number ends with no line break",
     [](Fixture&) {
         // Numbers that other rows get back from the platform, so their texts are ones the program
         // may have to show.
         for (unsigned error : {2u, 5u, 145u}) {
             const std::string text = platform::ErrorText(error);
             EXPECT_FALSE(text.empty()) << error;
             // Windows ends its message texts with a line break, so the platform layer has to cut
             // it off; the blank check below catches one left over in front of it.
             EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << error;
             EXPECT_NE(text.back(), ' ') << error;
         }
     }},
    {"an error number the system has no text for gives an empty text",
     [](Fixture&) { EXPECT_EQ(platform::ErrorText(0xDEAD), ""); }},
    {"a pause ends on time while another program keeps sending messages",
     [](Fixture& f) {
         // Started before the clock is read, so the messages arrive during the whole pause. A wait
         // that began its time anew after each message would not end.
         f.KeepSendingMessages();
         const std::uint32_t start = platform::TickCount();
         platform::Pause(150);
         // Unsigned subtraction stays right when the count wraps: from 0xFFFFFFF0 to 0x80 it gives
         // 0x90, that is 144 ms.
         const std::uint32_t spent = platform::TickCount() - start;
         // 10 ms under the 150 asked for, since a tick count may move in steps; the upper limit is
         // wide so that a busy machine does not fail the row.
         EXPECT_GE(spent, 140u);
         EXPECT_LT(spent, 1500u);
     }},
    {"a pause lasts about its time on the tick count",
     [](Fixture&) {
         const std::uint32_t start = platform::TickCount();
         platform::Pause(60);
         const std::uint32_t spent = platform::TickCount() - start;
         // 60 ms asked for, 15 ms of leeway for the steps of the count.
         EXPECT_GE(spent, 45u);
         EXPECT_LT(spent, 1000u);
     }},

    // ---- Names: outside the ANSI code page, letter case, the long form
    {"a Cyrillic name round-trips through listing, reading and deleting",
     [](Fixture& f) { NameRoundTrips(f, "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9.txt"); }},
    {"a CJK name round-trips through listing, reading and deleting",
     [](Fixture& f) { NameRoundTrips(f, "\xE7\x9B\xAE\xE9\x8C\xB2.txt"); }},
    {"an emoji name round-trips through listing, reading and deleting",
     [](Fixture& f) { NameRoundTrips(f, "\xF0\x9F\x98\x80.txt"); }},
    {"a name holding a lone surrogate round-trips through listing, reading and deleting",
     [](Fixture& f) { NameRoundTrips(f, "a\xED\xA0\x80z.txt"); },
     "Wine keeps names as UTF-8 on the Unix side, which cannot hold a lone surrogate (creating one gives 2); NTFS "
     "takes any 16-bit units"},
    {"a name ending in a full stop round-trips as listed", [](Fixture& f) { NameRoundTrips(f, "name."); }},
    {"a name ending in a blank round-trips as listed", [](Fixture& f) { NameRoundTrips(f, "blank "); }},
    {"a file named like a device round-trips as listed", [](Fixture& f) { NameRoundTrips(f, "CON"); }},
    {"a file named like a device with an extension round-trips as listed",
     [](Fixture& f) { NameRoundTrips(f, "aux.txt"); }},
    {"a file is deleted by its listed name in a folder whose name ends in a blank or a full stop",
     [](Fixture& f) {
         // The order matters: "\blank " comes before "\blank \in", so its folder is still empty
         // when listed below. The other way round it would show the entry "in". The longer paths
         // put the odd name in the middle of a path, not just at its end.
         for (const char* folder : {"\\blank ", "\\dot.", "\\blank \\in", "\\dot.\\in", "\\both. "}) {
             // Windows' usual path handling drops blanks and full stops at the end of a name, so
             // without the long form this path would mean a folder called "blank" or "dot".
             const std::string path = f.Folder() + folder + "\\f.txt";
             f.MakeFile(path, "x");
             EXPECT_EQ(platform::DeleteFileAt(path), 0u) << folder;
             EXPECT_EQ(List(f.Folder() + folder), Listing()) << folder;
         }
     }},
    {"a folder named outside the ANSI code page is removed by its listed name",
     [](Fixture& f) {
         // Three scripts in one name, so no single ANSI code page could hold it; a conversion
         // through one would change it on the way.
         const std::string name = "\xE7\x9B\xAE\xE9\x8C\xB2 \xD0\x94\xD0\xBC \xF0\x9F\x98\x80";
         f.MakeFolder(f.Folder() + "\\" + name);
         // Asserted as the single entry, because ListedName below takes whatever the listing gives
         // last.
         ASSERT_EQ(List(f.Folder()), (Listing{{name, "folder"}}));
         EXPECT_EQ(platform::RemoveEmptyFolder(f.Folder() + "\\" + ListedName(f.Folder())), 0u);
         EXPECT_EQ(List(f.Folder()), Listing());
     }},
    {"names are found in another letter case",
     [](Fixture& f) {
         f.MakeFile(f.Folder() + "\\Data\\Catalog.INI", "x");
         // The folder and the file name are both asked in another case, so each part of the path
         // has to be matched that way and not just the last.
         EXPECT_EQ(ReadAll(f.Folder() + "\\DATA\\catalog.ini"), "x");
         EXPECT_TRUE(platform::FolderExists(f.Folder() + "\\data"));
     }},
    {"names outside ASCII are found in another letter case",
     [](Fixture& f) {
         // "Дмитрий-Éte.txt", asked as "дМИТРИЙ-éTE.TXT".
         f.MakeFile(f.Folder() + "\\\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9-\xC3\x89te.txt", "x");
         EXPECT_EQ(ReadAll(f.Folder() + "\\\xD0\xB4\xD0\x9C\xD0\x98\xD0\xA2\xD0\xA0\xD0\x98\xD0\x99-\xC3\xA9TE.TXT"),
                   "x");
     },
     nullptr,
     "the fake folds ASCII letters only: the names the program asks for in another case are its own (a CD's "
     "DATA\\CATALOG.INI); the names it removes are the ones the system listed"},
    {"a path beyond 260 characters works",
     [](Fixture& f) {
         // Each part is 100 characters, within what a single name may have; it is the sum that
         // passes 260. On the fake, "C:\Contract" has 11 characters, so the folder comes to 11 + 3
         // * 101 = 314.
         const std::string deep = f.Folder() + "\\" + std::string(100, 'a') + "\\" + std::string(100, 'b') + "\\" +
                                  std::string(100, 'c');
         f.MakeFile(deep + "\\f.txt", "deep");
         ASSERT_GT(deep.size(), 300u);
         EXPECT_EQ(ReadAll(deep + "\\f.txt"), "deep");
         EXPECT_EQ(List(deep), (Listing{{"f.txt", "file"}}));
         EXPECT_TRUE(platform::FolderExists(deep));
         EXPECT_FALSE(platform::IsLink(deep));
         EXPECT_EQ(platform::DeleteFileAt(deep + "\\f.txt"), 0u);
         // Removes the innermost folder only; its two long-named parents stay for the fixture to
         // clear away.
         EXPECT_EQ(platform::RemoveEmptyFolder(deep), 0u);
         EXPECT_FALSE(platform::FolderExists(deep));
     }},

    // ---- Registry
    {"a string value reads as its text",
     [](Fixture& f) {
         f.SetRegistryString("Text", "C:\\Users\\Ann\\AppData\\");
         const auto key = platform::OpenRegistryKey(platform::RootKey::CurrentUser, f.RegistryKey());
         // Asserted because the pointer is used right below; a key that does not open is a null
         // pointer, not an exception.
         ASSERT_NE(key, nullptr);
         EXPECT_TRUE(key->HasValue("Text"));
         const platform::RegistryString value = key->ReadString("Text");
         EXPECT_EQ(value.outcome, Outcome::Text);
         // The trailing backslash has to survive: the text is given as stored, not tidied up as a
         // path.
         EXPECT_EQ(value.text, "C:\\Users\\Ann\\AppData\\");
     }},
    {"an expandable string value reads unexpanded, marked as expandable",
     [](Fixture& f) {
         // The same text is stored under both types, so the flag is the one thing that differs.
         // Reading leaves the variables alone; a caller that sees the flag set expands them itself
         // with ExpandVariables.
         f.SetRegistryString("Path", "%APPDATA%\\Trovamix", true);
         f.SetRegistryString("Plain", "%APPDATA%\\Trovamix");
         EXPECT_EQ(TextOf(f.RegistryKey(), "Path"), "%APPDATA%\\Trovamix");
         EXPECT_TRUE(ReadValue(f.RegistryKey(), "Path").expandable);
         EXPECT_FALSE(ReadValue(f.RegistryKey(), "Plain").expandable);
     }},
    {"variables the environment holds are expanded, in any letter case; others stay as written",
     [](Fixture& f) {
         f.SetVariable("TROVAMIXHOME", "C:\\Users\\\xD0\x94\xD0\xBC");
         // Empty removes the variable, so this makes sure it is not there; its name then stays in
         // the text with both percent signs.
         f.SetVariable("TROVAMIXGONE", "");
         EXPECT_EQ(platform::ExpandVariables("%TrovamixHome%\\AppData"), "C:\\Users\\\xD0\x94\xD0\xBC\\AppData");
         EXPECT_EQ(platform::ExpandVariables("%TROVAMIXGONE%\\x"), "%TROVAMIXGONE%\\x");
         EXPECT_EQ(platform::ExpandVariables("C:\\plain"), "C:\\plain");
     }},
    {"a string value outside the ANSI code page reads whole",
     [](Fixture& f) {
         // Cyrillic, CJK, an emoji and a lone surrogate.
         const std::string text = "\xD0\x94\xD0\xBC \xE7\x9B\xAE \xF0\x9F\x98\x80 \xED\xA0\x80";
         // The bytes ED A0 80 are a lone surrogate written as WTF-8, which strict UTF-8 does not
         // allow. A conversion that replaced it would break the comparison.
         f.SetRegistryString("Text", text);
         EXPECT_EQ(TextOf(f.RegistryKey(), "Text"), text);
     }},
    {"an empty string value reads as empty text",
     [](Fixture& f) {
         f.SetRegistryString("Empty", "");
         // A missing value gives the same outcome and the same empty text, as a later row shows;
         // only HasValue tells the two apart.
         EXPECT_EQ(ReadValue(f.RegistryKey(), "Empty").outcome, Outcome::Text);
         EXPECT_EQ(TextOf(f.RegistryKey(), "Empty"), "");
     }},
    {"values of other types are not text",
     [](Fixture& f) {
         // The length is given because the bytes hold zeros, at which a plain C string would end.
         f.SetRegistryOther("Number", 4, std::string("\x07\x01\x00\x00", 4));
         // The bytes look like a path on purpose: the stored type decides, not whether the content
         // could be read as text.
         f.SetRegistryOther("Binary", 3, "C:\\X");
         // Six units: the four of "C:\X" and the two zeros that end a list of strings. Even a list
         // of one string counts as not text.
         f.SetRegistryOther("Strings", 7, Utf16Bytes(std::u16string(u"C:\\X\0\0", 6)));
         f.SetRegistryOther("None", 0, "C:\\X");
         for (const char* name : {"Number", "Binary", "Strings", "None"}) {
             EXPECT_EQ(ReadValue(f.RegistryKey(), name).outcome, Outcome::NotText) << name;
         }
     }},
    {"a string value's text ends at its first zero",
     [](Fixture& f) {
         // The six units are a, b, zero, c, d, zero. The stored size covers all of them, yet
         // reading ends at the first zero and "cd" is dropped.
         f.SetRegistryStoredBytes("Text", Utf16Bytes(std::u16string(u"ab\0cd\0", 6)));
         EXPECT_EQ(TextOf(f.RegistryKey(), "Text"), "ab");
     },
     nullptr, kStoredBytes},
    {"a string value stored without a terminating zero reads whole",
     [](Fixture& f) {
         // Four bytes with no zero after them, so the reader must go by the stored size; looking
         // for a terminator would run past the value.
         f.SetRegistryStoredBytes("Text", Utf16Bytes(u"xy"));
         EXPECT_EQ(TextOf(f.RegistryKey(), "Text"), "xy");
     },
     nullptr, kStoredBytes},
    {"a string value of an odd number of bytes reads without its last byte",
     [](Fixture& f) {
         // Two whole units and one byte over, 5 bytes in all. The odd byte makes no unit and is
         // dropped, instead of the value being refused.
         f.SetRegistryStoredBytes("Text", Utf16Bytes(u"xy") + "z");
         EXPECT_EQ(TextOf(f.RegistryKey(), "Text"), "xy");
     },
     nullptr, kStoredBytes},
    {"a string value of no bytes reads as empty text",
     [](Fixture& f) {
         // Zero bytes, so not even a terminating zero is stored; it must still come out as Text
         // and not as a failed read.
         f.SetRegistryStoredBytes("Text", "");
         EXPECT_EQ(ReadValue(f.RegistryKey(), "Text").outcome, Outcome::Text);
         EXPECT_EQ(TextOf(f.RegistryKey(), "Text"), "");
     },
     nullptr, kStoredBytes},
    {"a missing value is not there and reads as empty text",
     [](Fixture& f) {
         // Set just so that the key exists, as the first value makes it: the row is about a
         // missing value in a key that is there.
         f.SetRegistryOther("Present", 4, std::string(4, '\0'));
         const auto key = platform::OpenRegistryKey(platform::RootKey::CurrentUser, f.RegistryKey());
         ASSERT_NE(key, nullptr);
         EXPECT_TRUE(key->HasValue("Present"));
         EXPECT_FALSE(key->HasValue("Missing"));
         const platform::RegistryString value = key->ReadString("Missing");
         // Text, not Unreadable: a caller that does not ask HasValue first sees a missing value as
         // an empty one.
         EXPECT_EQ(value.outcome, Outcome::Text);
         EXPECT_EQ(value.text, "");
     }},
    {"a missing key does not open",
     [](Fixture& f) {
         f.SetRegistryOther("Present", 4, std::string(4, '\0'));
         EXPECT_EQ(platform::OpenRegistryKey(platform::RootKey::CurrentUser, f.RegistryKey() + "\\Missing"), nullptr);
     }},
    {"key and value names are found in another letter case",
     [](Fixture& f) {
         f.SetRegistryString("MixedCase", "x");
         std::string upper = f.RegistryKey();
         // Only a to z are changed, which is all the key's name needs and all that the fake folds.
         for (char& c : upper)
             if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
         EXPECT_EQ(TextOf(upper, "mixedcase"), "x");
     }},
    {"the default value is read by an empty name",
     [](Fixture& f) {
         // An empty name is a real name here: the registry's default value of the key.
         f.SetRegistryString("", "default");
         EXPECT_EQ(TextOf(f.RegistryKey(), ""), "default");
     }},

    // ---- The shell's application-data folder
    {"the user's application-data folder is given",
     [](Fixture& f) {
         const std::string expected = f.ShowAppDataFolder();
         const std::string path = platform::AppDataFolderFromShell(nullptr);
         // Compared with the path the set-up returned, so the row does not depend on which user or
         // machine it runs for.
         EXPECT_EQ(path, expected);
         EXPECT_TRUE(platform::FolderExists(path)) << path;
     }},
    {"a shell that cannot give the application-data folder gives empty text",
     [](Fixture& f) {
         f.HideAppDataFolder();
         EXPECT_EQ(platform::AppDataFolderFromShell(nullptr), "");
     }},

    // ---- Other programs' windows
    {"every window of the class and caption is found, in any letter case",
     [](Fixture& f) {
         const platform::WindowHandle first = f.AddWindow("TContractForm", "Spring Catalog - Trovamix");
         // Same class, other caption: it must not be counted below, which shows that the class
         // alone is not enough.
         f.AddWindow("TContractForm", "Autumn Catalog - Trovamix");
         const platform::WindowHandle second = f.AddWindow("TContractForm", "spring CATALOG - Trovamix");
         const std::vector<platform::WindowHandle> found =
             platform::FindTopWindows("tcontractform", {"SPRING catalog - trovamix"});
         // The size and the two counts together say that each window is there exactly once. The
         // order is left open, so callers must not rely on which comes first.
         EXPECT_EQ(found.size(), 2u);
         EXPECT_EQ(std::count(found.begin(), found.end(), first), 1);
         EXPECT_EQ(std::count(found.begin(), found.end(), second), 1);
     }},
    {"a window whose class or caption differs is not found",
     [](Fixture& f) {
         f.AddWindow("TContractForm", "Spring Catalog - Trovamix");
         using Found = std::vector<platform::WindowHandle>;
         // A caption has to match whole: neither a shorter form of it nor, on the next line, one
         // with a blank added is enough.
         EXPECT_EQ(platform::FindTopWindows("TContractForm", {"Spring - Trovamix"}), Found());
         EXPECT_EQ(platform::FindTopWindows("TContractForm", {"Spring Catalog - Trovamix "}), Found());
         EXPECT_EQ(platform::FindTopWindows("TContractOther", {"Spring Catalog - Trovamix"}), Found());
     }},
    // Captions are read in pieces, and only where their length fits.
    {"a long caption is found whole, never by a text a character shorter or longer",
     [](Fixture& f) {
         // The full caption has 1000 + 11 = 1011 characters; the two that must fail have 1010 and
         // 1012, so an answer based on its beginning alone would be caught.
         const std::string title(1000, 'a');
         const platform::WindowHandle window = f.AddWindow("TContractForm", title + " - Trovamix");
         using Found = std::vector<platform::WindowHandle>;
         EXPECT_EQ(platform::FindTopWindows("TContractForm", {title + " - Trovamix"}), Found{window});
         EXPECT_EQ(platform::FindTopWindows("TContractForm", {title + " - Trovami"}), Found());
         EXPECT_EQ(platform::FindTopWindows("TContractForm", {title + " - Trovamix!"}), Found());
     }},
    {"a caption's letters of the code page are found in another letter case",
     [](Fixture& f) {
         // The window's caption is given in WTF-8, but the one searched for is in bytes of the
         // code page: \xC9 alone is a letter there, and would be broken text as UTF-8. Callers
         // hand captions to FindTopWindows as their settings file holds them.
         const platform::WindowHandle window = f.AddWindow("TContractForm", "Caf\xC3\xA9 \xC3\x84pfel - Trovamix");
         // "CAFÉ äPFEL" in the Western code page (1252), as a catalog's settings hold it.
         EXPECT_EQ(platform::FindTopWindows("TContractForm", {"CAF\xC9 \xE4PFEL - TROVAMIX"}),
                   std::vector<platform::WindowHandle>{window});
     },
     nullptr,
     "the fake holds a caption as given and folds ASCII letters only: how a code page's bytes read, and in "
     "which case, is the system's"},
    // ---- Locks among copies of the program
    {"a lock no other copy holds is taken at once, and others wait until it is let go",
     [](Fixture& f) {
         const std::string name = f.LockName();
         const std::uint32_t start = platform::TickCount();
         std::unique_ptr<platform::NamedLock> lock = platform::TakeNamedLock(name, 5000);
         ASSERT_NE(lock, nullptr);
         // Far below the 5000 ms allowed, so a lock taken only after the whole wait does not pass
         // as taken at once.
         EXPECT_LT(platform::TickCount() - start, 1000u);
         EXPECT_FALSE(f.OthersCanTakeLock(name));
         // Letting go is the destructor's work, so the lock lasts as long as its pointer is kept.
         lock.reset();
         EXPECT_TRUE(f.OthersCanTakeLock(name));
     }},
    {"a lock another copy holds is taken once it lets go",
     [](Fixture& f) {
         const std::string name = f.LockName();
         f.HoldLock(name, 300);
         const std::uint32_t start = platform::TickCount();
         // The returned lock is a temporary and is let go again at the end of this statement,
         // which is enough for measuring the wait.
         EXPECT_NE(platform::TakeNamedLock(name, 5000), nullptr);
         const std::uint32_t spent = platform::TickCount() - start;
         // The holder's 300 ms began before the clock was read here, so up to 100 ms of them may
         // already be gone; well under 5000 shows that the wait ended at the release and not at
         // its limit.
         EXPECT_GE(spent, 200u);
         EXPECT_LT(spent, 3000u);
     }},
    {"a lock another copy holds past the time is not taken, even while messages keep arriving",
     [](Fixture& f) {
         const std::string name = f.LockName();
         f.HoldLock(name, -1);
         // The messages interrupt the wait again and again. The time left has to be counted from
         // the start, or each message would grant the full 200 ms anew.
         f.KeepSendingMessages();
         const std::uint32_t start = platform::TickCount();
         // Null is the sign that the time ran out, so a caller must test the pointer before it
         // goes on as the holder.
         EXPECT_EQ(platform::TakeNamedLock(name, 200), nullptr);
         const std::uint32_t spent = platform::TickCount() - start;
         EXPECT_GE(spent, 190u);
         EXPECT_LT(spent, 1500u);
     }},
    {"a lock whose copy ended without letting go is taken at once",
     [](Fixture& f) {
         const std::string name = f.LockName();
         f.AbandonLock(name);
         const std::uint32_t start = platform::TickCount();
         EXPECT_NE(platform::TakeNamedLock(name, 5000), nullptr);
         // Nobody is left to let go, so a wait that treated the lock as still held would use up
         // the 5000 ms and then give null.
         EXPECT_LT(platform::TickCount() - start, 1000u);
     }},

    {"windows asked to close have handled the request when the call returns, and their program no longer runs",
     [](Fixture& f) {
         // Two windows with one caption: Ended has to speak for both of them, not just for the
         // first in the list.
         const platform::WindowHandle first = f.AddWindow("TContractForm", "Closing - Trovamix");
         const platform::WindowHandle second = f.AddWindow("TContractForm", "Closing - Trovamix");
         EXPECT_EQ(platform::CloseWindowsAndWait({first, second}, 5000), platform::CloseOutcome::Ended);
         // Searched for at once, with no pause in between, so the call may not return while a
         // request is still waiting to be handled.
         EXPECT_EQ(platform::FindTopWindows("TContractForm", {"Closing - Trovamix"}),
                   std::vector<platform::WindowHandle>());
     }},
    {"a window gone by the time it is asked to close counts as ended",
     [](Fixture& f) {
         const platform::WindowHandle window = f.AddWindow("TContractForm", "Gone - Trovamix");
         ASSERT_EQ(platform::CloseWindowsAndWait({window}, 5000), platform::CloseOutcome::Ended);
         // The handle is stale by now. That counts as Ended and not as an error, because a window
         // may close by itself between being found and being asked.
         EXPECT_EQ(platform::CloseWindowsAndWait({window}, 5000), platform::CloseOutcome::Ended);
     }},
    {"a window that handles the close request and stays open is still running, and the next is asked all the same",
     [](Fixture& f) {
         // The window that stays comes first in the list, so the time spent on it must not keep
         // the second from being asked.
         const platform::WindowHandle stays = f.AddWindowThatStays("TContractStays", "Save changes - Trovamix");
         const platform::WindowHandle goes = f.AddWindow("TContractForm", "Save changes - Trovamix");
         const std::uint32_t start = platform::TickCount();
         EXPECT_EQ(platform::CloseWindowsAndWait({stays, goes}, 1000), platform::CloseOutcome::StillRunning);
         // The 1000 ms are shared by the whole list, so the caller's wait does not grow with the
         // number of windows.
         EXPECT_LT(platform::TickCount() - start, 3000u) << "one time for all";
         EXPECT_EQ(platform::FindTopWindows("TContractStays", {"Save changes - Trovamix"}),
                   std::vector<platform::WindowHandle>{stays});
         EXPECT_EQ(platform::FindTopWindows("TContractForm", {"Save changes - Trovamix"}),
                   std::vector<platform::WindowHandle>());
     }},
    // The system reads a text only up to its first zero.
    {"a caption or class that holds a zero character finds no window",
     [](Fixture& f) {
         // These two are what the texts below would match if cut at their zero: "Notes", and an
         // empty caption.
         f.AddWindow("TContractForm", "Notes");
         f.AddWindow("TContractForm", "");
         using Found = std::vector<platform::WindowHandle>;
         // 5 + 1 + 11 = 17 characters. The length keeps the zero inside; cut there, the text would
         // be "Notes" and find the first window.
         EXPECT_EQ(platform::FindTopWindows("TContractForm", {std::string("Notes\0 - Trovamix", 17)}), Found());
         // The zero comes first, so a cut text would be empty and find the window without a
         // caption.
         EXPECT_EQ(platform::FindTopWindows("TContractForm", {std::string("\0Notes - Trovamix", 17)}), Found());
         // 13 + 1 + 1 = 15 characters: the same trap in the class name, with a caption that does
         // exist.
         EXPECT_EQ(platform::FindTopWindows(std::string("TContractForm\0x", 15), {"Notes"}), Found());
     }},
    // ---- The program's current folder
    {"the current folder cannot be removed until the program leaves it",
     [](Fixture& f) {
         const std::string folder = f.Folder() + "\\current";
         f.MakeFolder(folder);
         f.SetCurrentFolder(folder);
         // Windows keeps a program's current folder open for as long as it is current, so even an
         // empty one is refused.
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), platform::kErrorSharingViolation);
         // Has to come before the removal: a program started in the folder it is to remove would
         // otherwise block itself.
         platform::LeaveTheCurrentFolder();
         EXPECT_EQ(platform::RemoveEmptyFolder(folder), 0u);
         EXPECT_FALSE(platform::FolderExists(folder));
     }},
};

// The rows that run on this side: a row that runs on the other side only is
// left out here, its reason in the table above.
std::vector<Row> RowsHere() {
    // On Wine a row with a wineDiffers reason is skipped, on the fake one with a fakeHasNot
    // reason. A row given both would run nowhere, and nothing here would say so.
    std::vector<Row> rows;
    for (const Row& row : kRows)
        if (!(contract::OnWine() ? row.wineDiffers : row.fakeHasNot)) rows.push_back(row);
    return rows;
}

class PlatformContract : public ::testing::TestWithParam<Row> {};

// A fresh fixture for each row, kept until the check has returned, so files held and windows added
// last through the row and rows do not depend on their order.
TEST_P(PlatformContract, Row) {
    const std::unique_ptr<Fixture> fixture = contract::NewFixture();
    GetParam().check(*fixture);
}

#ifdef _WIN32
// The first argument leads each test's name, as in Wine/PlatformContract.Row/..., so results of
// the two sides can be told apart and filtered. The branch chosen here has to agree with what
// OnWine answers in the fixture linked in, since RowsHere picks the rows by that.
INSTANTIATE_TEST_SUITE_P(Wine, PlatformContract, ::testing::ValuesIn(RowsHere()), LabelName());
#else
INSTANTIATE_TEST_SUITE_P(Fake, PlatformContract, ::testing::ValuesIn(RowsHere()), LabelName());
#endif

}  // namespace
