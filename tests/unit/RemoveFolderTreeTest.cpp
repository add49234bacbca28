// Depth-first removal of a folder tree.
#include "FakeTest.h"

#include <algorithm>
#include <functional>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A full stop in the user name must not matter: only subfolder names count.
const std::string kBase = "C:\\Users\\Ann.Smith\\AppData\\Roaming\\Trovamix";
// Lies beyond the folder being removed. Links point here, and its tree must be the same before and
// after.
const std::string kOutside = "C:\\Outside";

// Compares without regard to case. The length is checked first because std::equal reads as many
// characters from the text as the prefix has. It is a plain text prefix: "C:\Outside2" also starts
// with "C:\Outside", so a caller who means the inside of a folder adds the separator.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// Adds to the fake machine a way to run one removal and a check, made after each test, that no
// folder was removed during its own listing.
class RemoveFolderTree : public FakeTest {
protected:
    static RemovalReport Remove(const std::string& path) {
        // Each call uses its own form, so two removals in one test share only the state of the
        // fake machine.
        MainForm form;
        return form.RemoveFolderTree(path);
    }
    void TearDown() override {
        // Has to be asked before the base TearDown, whose reset wipes the machine's records.
        EXPECT_THAT(fake::RemovedWhileListed(), IsEmpty()) << "a folder was removed while it was being listed";
        FakeTest::TearDown();
    }
};

// b.txt is made after the subfolder, yet must be deleted before the subfolder is listed: a
// folder's files go first and its subfolders are walked afterwards. The link question is asked for
// the given folder alone; for the entries inside, the listing already tells.
TEST_F(RemoveFolderTree, DeletesAFoldersFilesThenWalksItsSubfolders) {
    fake::MakeFile(kBase + "\\a.txt");
    fake::MakeFile(kBase + "\\sub\\x.txt");
    fake::MakeFile(kBase + "\\b.txt");
    Remove(kBase);
    EXPECT_THAT(LogOf({"is-link", "list", "delete", "rmdir"}),
                ElementsAre("is-link " + kBase,
                            "list " + kBase,
                            "delete " + kBase + "\\a.txt",
                            "delete " + kBase + "\\b.txt",
                            "list " + kBase + "\\sub",
                            "delete " + kBase + "\\sub\\x.txt",
                            "rmdir " + kBase + "\\sub",
                            "rmdir " + kBase));
    EXPECT_FALSE(fake::Exists(kBase));
}

// A missing folder is still offered once to the removal, which fails harmlessly. The snapshot of
// the whole drive shows that nothing beside it was touched.
TEST_F(RemoveFolderTree, MissingFolderChangesNothing) {
    fake::MakeFile("C:\\Users\\Ann.Smith\\AppData\\Roaming\\other.txt");
    const auto before = fake::Tree("C:\\");
    Remove(kBase);
    EXPECT_EQ(fake::Tree("C:\\"), before);
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase));
    EXPECT_THAT(fake::Log("delete"), IsEmpty());
}

TEST_F(RemoveFolderTree, AFileInItsPlaceIsLeftAlone) {
    fake::MakeFile(kBase, "not a folder");
    // The trailing separator says folder, but a file has that name. The path reaches the removal
    // without the separator, and the removal must not take the file.
    Remove(kBase + "\\");
    EXPECT_TRUE(fake::IsFile(kBase));
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase));
    EXPECT_THAT(fake::Log("delete"), IsEmpty());
}

TEST_F(RemoveFolderTree, NoPathRemovesNothing) {
    fake::MakeFile("C:\\Trovamix\\x.txt");
    // An empty path must end the call before the first question to the platform. The log is
    // compared whole, so even a harmless query would fail the test.
    const RemovalReport report = Remove("");
    EXPECT_THAT(fake::Log(), IsEmpty()) << "no question asked, whatever the current folder";
    EXPECT_EQ(report.causes, 0u);
    EXPECT_TRUE(fake::IsFile("C:\\Trovamix\\x.txt"));
}

TEST_F(RemoveFolderTree, EmptyFolderIsRemoved) {
    fake::MakeFolder(kBase);
    Remove(kBase);
    EXPECT_FALSE(fake::Exists(kBase));
    EXPECT_TRUE(fake::IsFolder("C:\\Users\\Ann.Smith\\AppData\\Roaming"));
}

// Hidden and system marks must not keep an entry, and full stops in file names do not matter,
// unlike those in folder names. The neighbour beside the given folder has to survive.
TEST_F(RemoveFolderTree, RemovesEverythingInnermostFirstGivenFolderLast) {
    fake::MakeFile(kBase + "\\hidden.dat", "h", fake::kHidden);
    fake::MakeFile(kBase + "\\system.dat", "s", fake::kSystem);
    fake::MakeFile(kBase + "\\.profile");
    fake::MakeFile(kBase + "\\a.b.c");
    fake::MakeFile(kBase + "\\noext");
    fake::MakeFile(kBase + "\\one\\two\\three\\deep.txt", "d", fake::kHidden | fake::kSystem);
    fake::MakeFolder(kBase + "\\one\\two\\empty");
    fake::MakeFolder(kBase + "\\Hidden", fake::kHidden | fake::kSystem);
    fake::MakeFile(kBase + "\\Hidden\\in.txt");
    fake::MakeFile(kBase + "\\one\\after.txt");
    fake::MakeFile("C:\\Users\\Ann.Smith\\AppData\\Roaming\\neighbour.txt");
    Remove(kBase);

    EXPECT_FALSE(fake::Exists(kBase));
    EXPECT_TRUE(fake::IsFile("C:\\Users\\Ann.Smith\\AppData\\Roaming\\neighbour.txt"));
    // The tree is four folders deep, yet one listing at most is open at a time: a folder's listing
    // is closed before the walk goes down into its subfolders.
    EXPECT_EQ(fake::MostListedAtOnce(), 1) << "depth must cost no open listings";

    const std::vector<std::string> removed = fake::Succeeded("rmdir");
    // Each folder comes after its own subfolders, and siblings keep the order in which they were
    // made: three and empty, then two, then one, then Hidden, and the given folder at the end.
    EXPECT_THAT(removed, ElementsAre(kBase + "\\one\\two\\three", kBase + "\\one\\two\\empty", kBase + "\\one\\two",
                                     kBase + "\\one", kBase + "\\Hidden", kBase));
    // Last of all, the walk makes sure the given folder went.
    const std::vector<std::string> last = LogOf({"rmdir", "folder-exists"});
    // Guards the step two back from the end below, which needs at least two entries.
    ASSERT_GE(last.size(), 2u);
    EXPECT_THAT(std::vector<std::string>(last.end() - 2, last.end()),
                ElementsAre("rmdir " + kBase, "folder-exists " + kBase));
    EXPECT_THAT(fake::Log("pause"), IsEmpty()) << "nothing pending, nothing waited for";
}

// What a report tells, one line per entry: path, kind and reason.
std::vector<std::string> Told(const RemovalReport& report) {
    // Indexed by the number of the StayReason, so the texts must stand in the order of that
    // enumeration. A reason added there needs its text at the same place here, or the lookup reads
    // the wrong text or past the array.
    static const char* const kReasons[] = {"read-only", "in use", "access denied", "full stop", "link kept", "unusable name",
                                          "not a folder", "error"};
    std::vector<std::string> lines;
    // Only the first listed entries hold something. The count of causes can be higher, so it is
    // checked separately where it matters.
    for (std::size_t i = 0; i < report.listed; ++i) {
        const StayedEntry& entry = report.entries[i];
        // A link is named as a link even if it is also marked as a folder. Paths are relative to
        // the given folder, whose own path is empty, so a line about it begins with a blank. The
        // number is added only for SystemError: "sub folder: error 59".
        lines.push_back(entry.path + (entry.link ? " link" : entry.folder ? " folder" : " file") + ": " +
                        kReasons[static_cast<int>(entry.reason)] +
                        (entry.reason == StayReason::SystemError ? " " + std::to_string(entry.error) : ""));
    }
    return lines;
}

// A way to make a file undeletable, and the reason the report must then give.
struct KeptFileCase {
    const char* label;
    std::function<void(const std::string& path)> keep;
    std::string told;
};

class UndeletableFile : public RemoveFolderTree, public ::testing::WithParamInterface<KeptFileCase> {};

TEST_P(UndeletableFile, KeepsItsFolderAndAncestors) {
    const std::string locked = kBase + "\\data\\inner\\locked.db";
    fake::MakeFile(kBase + "\\a.txt");
    fake::MakeFile(locked);
    // Applied once the file exists, because holding it open or failing its deletion refers to an
    // existing path. The read-only case makes the file again with the mark set.
    GetParam().keep(locked);
    fake::MakeFile(kBase + "\\data\\inner\\free.db");
    fake::MakeFile(kBase + "\\data\\z.txt");
    fake::MakeFile(kBase + "\\other\\o.txt");
    const RemovalReport report = Remove(kBase);
    // The siblings free.db, z.txt and the folder other are gone: one file that stays does not stop
    // the walk, neither in its own folder nor above it.
    EXPECT_THAT(fake::Tree(kBase),
                ElementsAre(kBase + "\\data\\", kBase + "\\data\\inner\\", kBase + "\\data\\inner\\locked.db"));
    // Every folder is still offered to the removal.
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase + "\\data\\inner", kBase + "\\data", kBase + "\\other", kBase));
    // Only the file is the cause, not the folders it keeps; nothing is waited for.
    EXPECT_THAT(Told(report), ElementsAre("data\\inner\\locked.db file: " + GetParam().told));
    // The folders inner and data and the given folder stay as well, but only because of the file,
    // so they do not add to the count.
    EXPECT_EQ(report.causes, 1u);
    EXPECT_THAT(fake::Log("pause"), IsEmpty());
}

// Held open here means without sharing deletion, so the deletion itself fails and there is nothing
// to wait for. The tests with HoldOpenSharingDelete below cover the other kind, where the deletion
// succeeds and the name lingers.
INSTANTIATE_TEST_SUITE_P(
    Cases, UndeletableFile,
    ::testing::Values(
        KeptFileCase{"read only", [](const std::string& p) { fake::MakeFile(p, "", fake::kReadOnly); }, "read-only"},
        KeptFileCase{"held open", [](const std::string& p) { fake::HoldOpen(p); }, "in use"},
        KeptFileCase{"access denied", [](const std::string& p) { fake::Fail("delete", p, 5); }, "access denied"}),
    LabelName());

// The mark keeps the folder but not its contents: x.txt is deleted, and the removal of the folder
// is what fails. The given folder stays too and is not told, as it is kept only by what is in it.
TEST_F(RemoveFolderTree, AReadOnlyFolderIsEmptiedButStaysAsReadOnly) {
    fake::MakeFolder(kBase + "\\locked", fake::kReadOnly);
    fake::MakeFile(kBase + "\\locked\\x.txt");
    fake::MakeFile(kBase + "\\a.txt");
    const RemovalReport report = Remove(kBase);
    EXPECT_THAT(fake::Tree(kBase), ElementsAre(kBase + "\\locked\\"));
    EXPECT_THAT(Told(report), ElementsAre("locked folder: read-only"));
    EXPECT_THAT(fake::Log("pause"), IsEmpty());
}

// Its own mark keeps it, whatever else its listing met.
TEST_F(RemoveFolderTree, AReadOnlyFolderWhoseListingFailsPartWayIsToldAsReadOnly) {
    fake::MakeFolder(kBase + "\\locked", fake::kReadOnly);
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) fake::MakeFile(kBase + "\\locked\\" + name);
    // The listing yields 1.txt and then fails with 59. Both that error and the read-only mark
    // could explain why the folder stays, and the mark must win.
    fake::FailListingAfter(kBase + "\\locked", 1, 59);
    const RemovalReport report = Remove(kBase);
    EXPECT_THAT(Told(report), ElementsAre("locked folder: read-only"));
    EXPECT_THAT(fake::Tree(kBase), ElementsAre(kBase + "\\locked\\", kBase + "\\locked\\2.txt", kBase + "\\locked\\3.txt"));
}

// A folder name with a full stop at some place in it.
struct DottedCase {
    const char* label;
    std::string name;
};

class FolderWithAFullStop : public RemoveFolderTree, public ::testing::WithParamInterface<DottedCase> {};

// The folder is left with all it contains, while its neighbours in the same parent are still
// removed.
TEST_P(FolderWithAFullStop, IsNeitherEnteredNorRemoved) {
    const std::string dotted = kBase + "\\sub\\" + GetParam().name;
    fake::MakeFile(kBase + "\\first.txt");
    fake::MakeFile(dotted + "\\kept.txt");
    fake::MakeFolder(dotted + "\\nested");
    fake::MakeFile(kBase + "\\sub\\gone.txt");
    fake::MakeFile(kBase + "\\sub\\plain\\gone.txt");
    fake::MakeFile(kBase + "\\last.txt");
    const RemovalReport report = Remove(kBase);
    EXPECT_THAT(fake::Tree(kBase),
                ElementsAre(kBase + "\\sub\\", dotted + "\\", dotted + "\\kept.txt", dotted + "\\nested\\"));
    // Goes through the whole log whatever the operation: not even a question may be asked about
    // the folder or something inside it.
    for (const fake::Event& event : fake::Events())
        EXPECT_FALSE(StartsWith(event.arg, dotted)) << event.op << " " << event.arg;
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase + "\\sub\\plain", kBase + "\\sub", kBase));
    // The folder is told once, by its name. What it contains is not told, since the walk never
    // looked.
    EXPECT_THAT(Told(report), ElementsAre("sub\\" + GetParam().name + " folder: full stop"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderWithAFullStop,
                         ::testing::Values(DottedCase{"leading", ".cache"}, DottedCase{"inside", "v1.2"},
                                           DottedCase{"trailing", "backup."}, DottedCase{"several", "a.b.c"}),
                         LabelName());

// Runs the same removal twice on equal machines, without and with the separator, and compares both
// the resulting trees and the full logs.
TEST_F(RemoveFolderTree, TrailingSeparatorGivesTheSameResult) {
    auto build = [] {
        fake::MakeFile(kBase + "\\a.txt");
        fake::MakeFile(kBase + "\\sub\\b.txt");
        // A file that stays leaves something in the tree, so the comparison is not merely between
        // two empty results.
        fake::MakeFile(kBase + "\\stay\\ro.txt", "", fake::kReadOnly);
        fake::MakeFile(kBase + "\\stay\\c.txt");
    };
    build();
    Remove(kBase);
    const auto treeWithout = fake::Tree("C:\\");
    const auto logWithout = fake::Log();

    // Without a fresh machine the second run would meet the leftovers and the log of the first.
    fake::Reset();
    build();
    Remove(kBase + "\\");
    EXPECT_EQ(fake::Tree("C:\\"), treeWithout);
    EXPECT_EQ(fake::Log(), logWithout) << "the separator is dropped before any question is asked";
}

TEST_F(RemoveFolderTree, ListingFailureMidwayEndsOnlyThatFoldersWalk) {
    fake::MakeFile(kBase + "\\a.txt");
    fake::MakeFile(kBase + "\\sub\\1.txt");
    fake::MakeFile(kBase + "\\sub\\2.txt");
    fake::MakeFile(kBase + "\\sub\\3.txt");
    fake::MakeFile(kBase + "\\z.txt");
    fake::FailListingAfter(kBase + "\\sub", 1, 59);  // 1.txt, then a lost network connection
    const RemovalReport report = Remove(kBase);
    // 1.txt was seen before the failure and is deleted; 2.txt and 3.txt were never seen and stay.
    // z.txt in the parent still goes, as the failure ends only the walk of sub.
    EXPECT_THAT(fake::Tree(kBase), ElementsAre(kBase + "\\sub\\", kBase + "\\sub\\2.txt", kBase + "\\sub\\3.txt"));
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase + "\\sub", kBase));
    EXPECT_THAT(fake::Log("delete"), Contains(kBase + "\\z.txt"));
    // Unseen entries are no pending deletion: told at once, by the listing's error.
    EXPECT_THAT(Told(report), ElementsAre("sub folder: error 59"));
    EXPECT_THAT(fake::Log("pause"), IsEmpty());
}

// A folder whose listing fails may still be empty, so the removal is tried all the same. Here it
// is not empty and stays, and the report gives the listing's error 5 as the reason, not the failed
// removal that follows from it.
TEST_F(RemoveFolderTree, FolderThatCannotBeListedIsStillOfferedToTheRemoval) {
    fake::MakeFile(kBase + "\\locked\\x.txt");
    fake::MakeFolder(kBase + "\\empty");
    fake::Fail("list", kBase + "\\locked", 5);
    const RemovalReport report = Remove(kBase);
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase + "\\locked", kBase + "\\empty", kBase));
    EXPECT_THAT(Told(report), ElementsAre("locked folder: access denied"));
    EXPECT_THAT(fake::Tree(kBase),
                ElementsAre(kBase + "\\locked\\", kBase + "\\locked\\x.txt"));
}

TEST_F(RemoveFolderTree, LinksInsideAreRemovedNotFollowed) {
    fake::MakeFile(kOutside + "\\precious.txt");
    fake::MakeFile(kOutside + "\\deep\\more.txt");
    fake::MakeFile(kOutside + "\\file.txt");
    fake::MakeFolderLink(kBase + "\\junction", kOutside);
    fake::MakeFolderLink(kBase + "\\sub\\nested", kOutside + "\\deep");
    fake::MakeFileLink(kBase + "\\shortcut");
    fake::MakeFile(kBase + "\\own.txt");
    // Taken after the links are made and before the removal, so that a change behind a link shows
    // as a difference.
    const auto outside = fake::Tree(kOutside);
    Remove(kBase);

    EXPECT_EQ(fake::Tree(kOutside), outside);
    EXPECT_FALSE(fake::Exists(kBase));
    for (const fake::Event& event : fake::Events()) {
        // Only operations that read or change a folder's contents are checked; other questions may
        // name other paths.
        if (!fake::Is(event, "list") && !fake::Is(event, "delete") && !fake::Is(event, "rmdir") &&
            !fake::Is(event, "rmlink"))
            continue;
        // A listing reaches into the folder it names.
        const std::string reached = fake::Is(event, "list") ? event.arg + "\\" : event.arg;
        EXPECT_TRUE(StartsWith(reached, kBase)) << event.op << " " << event.arg;
        // The trailing separator makes the difference: removing the link "junction" itself is
        // allowed, but listing it, or touching a path below it, is not.
        EXPECT_FALSE(StartsWith(reached, kBase + "\\junction\\")) << event.op << " " << event.arg;
        EXPECT_FALSE(StartsWith(reached, kBase + "\\sub\\nested\\")) << event.op << " " << event.arg;
    }
    // The two kinds of link go by different calls: a link to a file is deleted like a file, a link
    // to a folder is removed with rmlink. The call for ordinary folders is used for neither.
    EXPECT_THAT(fake::Succeeded("delete"), Contains(kBase + "\\shortcut"));
    EXPECT_THAT(fake::Succeeded("rmlink"), Contains(kBase + "\\junction"));
}

TEST_F(RemoveFolderTree, ALinkThatStaysIsToldAsALink) {
    fake::MakeFile(kOutside + "\\precious.txt");
    fake::MakeFolderLink(kBase + "\\shared", kOutside);
    fake::Fail("rmlink", kBase + "\\shared", 5);
    // Listed as a link, but no handle shows it to be one (a Unix link under Wine).
    fake::MakeFolderLink(kBase + "\\odd", kOutside);
    fake::Fail("rmlink", kBase + "\\odd", 4390);
    const RemovalReport report = Remove(kBase);
    // Error 5 is told as access denied and 4390 as a link that was kept. Both entries are called
    // links, though they point to a folder.
    EXPECT_THAT(Told(report), ElementsAre("shared link: access denied", "odd link: link kept"));
    EXPECT_TRUE(fake::IsFile(kOutside + "\\precious.txt"));
}

// Under Wine, what only Linux can make: a Unix link to a file looks like a
// plain file, and a Unix name may hold a backslash, which a joined path
// reads as a separator (through the link "lnk" beside "lnk\\precious").
TEST_F(RemoveFolderTree, WhatOnlyLinuxCanMakeKeepsEverythingOutside) {
    fake::MakeFile(kOutside + "\\notes.txt", "n");
    fake::MakeFile(kOutside + "\\other.txt", "o");
    fake::MakeFile(kOutside + "\\dir\\precious\\in.txt", "p");
    fake::MakeFile(kOutside + "\\dir\\notes.txt", "d");
    fake::MakeUnixFileLink(kBase + "\\linkfile", kOutside + "\\notes.txt");
    fake::MakeUnixFileLink(kBase + "\\deep\\er\\notes.txt", kOutside + "\\other.txt");
    fake::MakeFolderLink(kBase + "\\lnk", kOutside + "\\dir");
    // The last argument makes this name a folder; the two names below are files. Joined to the
    // base, lnk\precious would read as a path through the link lnk to the folder precious outside.
    fake::MakeUnixName(kBase, "lnk\\precious", true);
    fake::MakeUnixName(kBase, "lnk\\notes.txt", false);
    fake::MakeUnixName(kBase, "a/b", false);
    fake::MakeFile(kBase + "\\deep\\own.txt");
    const auto outside = fake::Tree(kOutside);
    fake::Fail("rmlink", kBase + "\\lnk", 4390);  // as Wine answers for a Unix link
    const RemovalReport report = Remove(kBase);

    EXPECT_EQ(fake::Tree(kOutside), outside);
    // The three entries told are only the first part of the six causes counted below. The others
    // are deep\er\notes.txt, lnk\notes.txt and a/b.
    EXPECT_THAT(Told(report), ElementsAre("linkfile link: link kept", "lnk link: link kept",
                                          "lnk\\precious folder: unusable name"));
    EXPECT_EQ(report.causes, 6u);
    EXPECT_TRUE(report.Had(StayReason::UnusableName));
    // The walk goes on past what it must leave: an ordinary file beside the unusual entries is
    // still deleted.
    EXPECT_FALSE(fake::Exists(kBase + "\\deep\\own.txt"));
    // A name that holds a separator is never joined into a path the system is given.
    for (const char* op : {"list", "delete", "rmdir", "rmlink", "is-read-only"})
        for (const std::string& path : fake::Log(op))
            EXPECT_TRUE(path.find("lnk\\precious") == std::string::npos && path.find("lnk\\notes") == std::string::npos &&
                        path.find("a/b") == std::string::npos)
                << op << " " << path;
}

// The same path is removed three times in different states: missing, present and empty, and
// present with a file that keeps it. Only the first may report that there was no folder; a folder
// that stays is not a missing one.
TEST_F(RemoveFolderTree, ReportsWhetherThereWasAFolder) {
    EXPECT_TRUE(Remove(kBase).noFolder);
    fake::MakeFolder(kBase);
    EXPECT_FALSE(Remove(kBase).noFolder);
    fake::MakeFile(kBase + "\\x.txt", "x", fake::kReadOnly);
    EXPECT_FALSE(Remove(kBase).noFolder);
}

// ---- Names another program keeps a moment longer (pending deletion) ------------

std::uint32_t Paused() {
    // Adds up the lengths in the pause log, in milliseconds: the time the removal chose to wait.
    std::uint32_t total = 0;
    for (const std::string& ms : fake::Log("pause")) total += static_cast<std::uint32_t>(std::stoul(ms));
    return total;
}

// Counts attempts to remove exactly this folder, failed ones included.
long Tries(const std::string& folder) {
    const auto removals = fake::Log("rmdir");
    return std::count(removals.begin(), removals.end(), folder);
}

// However long within the wait the holder keeps the name, the folder goes
// soon after it lets go: tried again after every pause, and no pause longer
// than a quarter of a second.
struct LetGoRow {
    std::string label;
    int releaseAfterMs;
};

class PendingNameLetGo : public RemoveFolderTree, public ::testing::WithParamInterface<LetGoRow> {};

TEST_P(PendingNameLetGo, TheFolderGoesWithinAPauseOfIt) {
    const LetGoRow& row = GetParam();
    fake::MakeFile(kBase + "\\covers\\a.jpg");
    fake::MakeFile(kBase + "\\covers\\b.jpg");
    fake::MakeFile(kBase + "\\notes.txt");
    // The holder shares deletion, so deleting a.jpg succeeds but its name stays until the holder
    // lets go. Until then covers is not empty and cannot be removed.
    fake::HoldOpenSharingDelete(kBase + "\\covers\\a.jpg", row.releaseAfterMs);
    const std::uint32_t start = fake::Now();
    const RemovalReport report = Remove(kBase);
    EXPECT_FALSE(fake::Exists(kBase));
    EXPECT_EQ(report.causes, 0u);
    const std::uint32_t took = fake::Now() - start;
    // The folder cannot go before the holder lets go, and must go at most one pause later: for 700
    // ms that is between 700 and 950.
    EXPECT_GE(took, static_cast<std::uint32_t>(row.releaseAfterMs));
    EXPECT_LE(took, static_cast<std::uint32_t>(row.releaseAfterMs) + 250) << "within a pause of the holder letting go";
    // A bound of its own, because for 1760 ms the one above would allow 2010, more than the 2000
    // the tests below measure as the whole wait.
    EXPECT_LE(took, kPendingWaitMs);
    for (const std::string& ms : fake::Log("pause")) EXPECT_LE(std::stoul(ms), 250u);
    // One try before the first pause and one after each. The given folder is tried once only,
    // since its turn comes after covers has gone.
    EXPECT_EQ(Tries(kBase + "\\covers"), static_cast<long>(fake::Log("pause").size()) + 1)
        << "a try after every pause";
    EXPECT_EQ(Tries(kBase), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PendingNameLetGo,
                         ::testing::Values(LetGoRow{"at once", 5}, LetGoRow{"soon", 100}, LetGoRow{"later", 700},
                                           LetGoRow{"just within the wait", 1760}),
                         LabelName());

// The deletion of a.jpg was accepted, so it counts as a cause only once the wait has run out with
// its name still there.
TEST_F(RemoveFolderTree, PendingNamesThatOutlastTheWaitAreToldAsInUse) {
    fake::MakeFile(kBase + "\\covers\\a.jpg");
    fake::MakeFile(kBase + "\\covers\\b.jpg");
    fake::HoldOpenSharingDelete(kBase + "\\covers\\a.jpg");
    const std::uint32_t start = fake::Now();
    const RemovalReport report = Remove(kBase);
    // The pauses add up to exactly the time that passed, so the last one is shortened to fit and
    // nothing else takes time.
    EXPECT_EQ(Paused(), 2000u);
    EXPECT_EQ(fake::Now() - start, 2000u);
    EXPECT_THAT(Told(report), ElementsAre("covers\\a.jpg file: in use"));
    EXPECT_EQ(Tries(kBase), 1) << "a folder kept by a subfolder is not waited for";
    // Once released, the name vanishes and leaves covers empty, but the folder stays: the removal
    // has ended and does not come back for it.
    fake::LetGo(kBase + "\\covers\\a.jpg");
    EXPECT_THAT(fake::Tree(kBase), ElementsAre(kBase + "\\covers\\"));
}

// Still not empty once the wait is over, yet a second listing names
// nothing in it (the holder let go just then) or cannot be made: the folder
// itself is named as what stayed, not only the data folder above it.
struct UnnamedLeftoverCase {
    const char* label;
    std::function<void(const std::string& folder)> meanwhile;  // in the wait's first pause
};

class StillNotEmptyAfterTheWait : public RemoveFolderTree, public ::testing::WithParamInterface<UnnamedLeftoverCase> {};

// The removal of covers is made to fail with 145 at each try, although a.jpg is really gone. After
// the wait there is thus no entry to blame.
TEST_P(StillNotEmptyAfterTheWait, IsNamedItself) {
    const std::string covers = kBase + "\\covers";
    fake::MakeFile(covers + "\\a.jpg");
    fake::MakeFile(kBase + "\\notes.txt");
    fake::Fail("rmdir", covers, 145);
    // Copied, and captured by value below, because the machine calls it later, from inside the
    // wait. In the case where the listing fails, the failure is set only then, so that the first
    // listing still succeeds and a.jpg is deleted.
    const auto meanwhile = GetParam().meanwhile;
    fake::WhileWaiting([meanwhile, covers] { meanwhile(covers); });
    const RemovalReport report = Remove(kBase);
    EXPECT_EQ(Paused(), 2000u) << "it was waited for";
    EXPECT_THAT(Told(report), ElementsAre("covers folder: error 145"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StillNotEmptyAfterTheWait,
    ::testing::Values(UnnamedLeftoverCase{"second listing empty", [](const std::string&) {}},
                      UnnamedLeftoverCase{"second listing fails",
                                          [](const std::string& folder) { fake::Fail("list", folder, 5); }}),
    LabelName());

// Waiting helps only if pending names are all that keeps a folder. Here covers also holds a
// read-only file, and the given folder holds covers, so both are tried once and given up without a
// pause.
TEST_F(RemoveFolderTree, NoWaitWhereADeletionFailedOrASubfolderStayed) {
    // In covers a name is pending, but a read-only file stays whatever the wait.
    fake::MakeFile(kBase + "\\covers\\a.jpg");
    fake::HoldOpenSharingDelete(kBase + "\\covers\\a.jpg");
    fake::MakeFile(kBase + "\\covers\\ro.jpg", "", fake::kReadOnly);
    // The data folder's own file is pending, but covers stays.
    fake::MakeFile(kBase + "\\top.db");
    fake::HoldOpenSharingDelete(kBase + "\\top.db");
    const RemovalReport report = Remove(kBase);
    EXPECT_THAT(fake::Log("pause"), IsEmpty());
    // The pending a.jpg and top.db are left out of the report. Only the file that would stay in
    // any event is named.
    EXPECT_THAT(Told(report), ElementsAre("covers\\ro.jpg file: read-only"));
    EXPECT_EQ(Tries(kBase + "\\covers"), 1);
    EXPECT_EQ(Tries(kBase), 1);
}

// The three folders draw on one budget of 2000 ms. Folder a uses a part of it until its file is
// let go at 300, b uses up the rest, and c gets its single try with no pause after it. With a wait
// per folder the total would be higher.
TEST_F(RemoveFolderTree, TheWaitIsBoundedOverTheWholeRemovalNotPerFolder) {
    for (const char* folder : {"a", "b", "c"}) fake::MakeFile(kBase + "\\" + folder + "\\x.dat");
    fake::HoldOpenSharingDelete(kBase + "\\a\\x.dat", 300);
    fake::HoldOpenSharingDelete(kBase + "\\b\\x.dat");
    fake::HoldOpenSharingDelete(kBase + "\\c\\x.dat");
    const std::uint32_t start = fake::Now();
    const RemovalReport report = Remove(kBase);
    EXPECT_EQ(Paused(), 2000u);
    EXPECT_EQ(fake::Now() - start, 2000u);
    EXPECT_FALSE(fake::Exists(kBase + "\\a"));
    EXPECT_EQ(Tries(kBase + "\\c"), 1) << "no time was left for c";
    EXPECT_THAT(Told(report), ElementsAre("b\\x.dat file: in use", "c\\x.dat file: in use"));
}

// The removal meets a name whose file has already been deleted. Deleting it again must not count
// as a failure, or the folder would be given up at once instead of being waited for.
TEST_F(RemoveFolderTree, ANameAlreadyDeletedButStillHeldCountsAsDeletedAndIsWaitedFor) {
    fake::MakeFile(kBase + "\\covers\\a.jpg");
    fake::HoldOpenSharingDelete(kBase + "\\covers\\a.jpg", 300);
    // Another program deleted it already; only its holder keeps the name.
    ASSERT_EQ(platform::DeleteFileAt(kBase + "\\covers\\a.jpg"), 0u);
    const RemovalReport report = Remove(kBase);
    EXPECT_EQ(report.causes, 0u);
    EXPECT_FALSE(fake::Exists(kBase));
    EXPECT_GT(Paused(), 0u);
}

// A folder watcher (an Explorer window, a sync client) holds the given
// folder itself with delete sharing: its removal succeeds, yet it stays
// until the watcher lets go.
struct WatchedCase {
    const char* label;
    int letGoAfterMs;  // negative: never
    std::vector<std::string> told;
    std::uint32_t ms;
};

class GivenFolderWatched : public RemoveFolderTree, public ::testing::WithParamInterface<WatchedCase> {};

TEST_P(GivenFolderWatched, GetsTheRestOfTheWaitToGoAndIsToldIfItStays) {
    fake::MakeFile(kBase + "\\a.txt");
    fake::MakeFile(kBase + "\\sub\\b.txt");
    fake::HoldOpenSharingDelete(kBase, GetParam().letGoAfterMs);
    const std::uint32_t start = fake::Now();
    const RemovalReport report = Remove(kBase);
    EXPECT_THAT(Told(report), ::testing::ElementsAreArray(GetParam().told));
    // The watcher lets go at 700, in the middle of a pause, and the removal notices at the end of
    // that pause, at 810. If it never lets go, the full 2000 are spent.
    EXPECT_EQ(fake::Now() - start, GetParam().ms);
    // The two must agree: the folder may exist afterwards only if the report says so.
    EXPECT_EQ(fake::Exists(kBase), !GetParam().told.empty());
    EXPECT_THAT(fake::Tree(kBase), IsEmpty()) << "everything in it went";
}

INSTANTIATE_TEST_SUITE_P(Cases, GivenFolderWatched,
                         ::testing::Values(WatchedCase{"lets go within the wait", 700, {}, 810},
                                           WatchedCase{"never lets go", -1, {" folder: in use"}, 2000}),
                         LabelName());

// The fault this guards against: asked with its trailing separator, a link
// answers for the folder it points to, and the walk emptied the target.
class GivenFolderIsALink : public RemoveFolderTree, public ::testing::WithParamInterface<const char*> {};

TEST_P(GivenFolderIsALink, LosesOnlyTheLink) {
    fake::MakeFile(kOutside + "\\precious.txt", "keep me");
    fake::MakeFile(kOutside + "\\sub\\more.txt");
    fake::MakeFolderLink(kBase, kOutside);
    const auto outside = fake::Tree(kOutside);
    // The parameter is what follows the path: nothing, or a separator.
    Remove(kBase + GetParam());
    EXPECT_EQ(fake::Tree(kOutside), outside);
    EXPECT_THAT(fake::Log("list"), IsEmpty());
    // The question must be put without the separator, since with it the system would answer for
    // the folder behind the link. It is asked once, and a yes leads straight to rmlink with no
    // listing and no rmdir.
    EXPECT_THAT(fake::Log("is-link"), ElementsAre(kBase));
    EXPECT_THAT(fake::Log("rmdir"), IsEmpty());
    EXPECT_THAT(fake::Log("rmlink"), ElementsAre(kBase));
    EXPECT_FALSE(fake::Exists(kBase));
}

// The path of the given folder is empty in the report, so the line starts with the blank before
// "link".
TEST_F(RemoveFolderTree, AGivenLinkThatStaysIsToldAsTheFolderItself) {
    fake::MakeFile(kOutside + "\\precious.txt");
    fake::MakeFolderLink(kBase, kOutside);
    fake::Fail("rmlink", kBase, 5);
    EXPECT_THAT(Told(Remove(kBase)), ElementsAre(" link: access denied"));
}

INSTANTIATE_TEST_SUITE_P(Given, GivenFolderIsALink, ::testing::Values("", "\\"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The names are written out because a test name may not contain a
                             // separator. The first character of the empty string is its
                             // terminator, which counts as false and gives WithoutSeparator.
                             return std::string(*info.param ? "WithSeparator" : "WithoutSeparator");
                         });

}  // namespace
