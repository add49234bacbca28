// Depth-first removal of a folder tree.
#include "FakeTest.h"

#include <algorithm>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// A full stop in the user name must not matter: only sub-folder names count.
const std::string kBase = "C:\\Users\\Ann.Smith\\AppData\\Roaming\\Trovamix";

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string Collapse(std::string path) {
    for (std::size_t at; (at = path.find("\\\\")) != std::string::npos;) path.erase(at, 1);
    return path;
}

class RemoveFolderTree : public FakeTest {
protected:
    static void Remove(const std::string& path) {
        MainForm form;
        form.RemoveFolderTree(path);
    }
    void TearDown() override {
        EXPECT_EQ(fake::OpenSearches(), 0) << "a search was left open";
        EXPECT_THAT(fake::RemovedWhileSearched(), IsEmpty()) << "a folder was removed while its search was open";
        FakeTest::TearDown();
    }
};

TEST_F(RemoveFolderTree, WalksDepthFirstInSearchOrder) {
    fake::MakeFile(kBase + "\\a.txt");
    fake::MakeFile(kBase + "\\sub\\x.txt");
    fake::MakeFile(kBase + "\\b.txt");
    Remove(kBase);
    EXPECT_THAT(LogOf({"search-open", "search-fail", "search-close", "delete", "rmdir"}),
                ElementsAre("search-open " + kBase + "\\*.*",
                            "delete " + kBase + "\\a.txt",
                            "search-open " + kBase + "\\sub\\*.*",
                            "delete " + kBase + "\\sub\\x.txt",
                            "search-close " + kBase + "\\sub\\*.*",
                            "rmdir " + kBase + "\\sub",
                            "delete " + kBase + "\\b.txt",
                            "search-close " + kBase + "\\*.*",
                            "rmdir " + kBase));
    EXPECT_FALSE(fake::Exists(kBase));
}

TEST_F(RemoveFolderTree, MissingFolderOrAFileChangesNothing) {
    fake::MakeFile("C:\\Users\\Ann.Smith\\AppData\\Roaming\\other.txt");
    const auto before = fake::Tree("C:\\");
    Remove(kBase);
    EXPECT_EQ(fake::Tree("C:\\"), before);
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase));
    EXPECT_THAT(fake::Log("delete"), IsEmpty());

    fake::Reset();
    fake::MakeFile(kBase, "not a folder");
    Remove(kBase + "\\");
    EXPECT_TRUE(fake::IsFile(kBase));
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase + "\\"));
    EXPECT_THAT(fake::Log("delete"), IsEmpty());
}

TEST_F(RemoveFolderTree, EmptyFolderIsRemoved) {
    fake::MakeFolder(kBase);
    Remove(kBase);
    EXPECT_FALSE(fake::Exists(kBase));
    EXPECT_TRUE(fake::IsFolder("C:\\Users\\Ann.Smith\\AppData\\Roaming"));
}

TEST_F(RemoveFolderTree, RemovesEverythingInnermostFirstGivenFolderLast) {
    using namespace platform;
    fake::MakeFile(kBase + "\\hidden.dat", "h", faHidden | faArchive);
    fake::MakeFile(kBase + "\\system.dat", "s", faSysFile);
    fake::MakeFile(kBase + "\\.profile");
    fake::MakeFile(kBase + "\\a.b.c");
    fake::MakeFile(kBase + "\\noext");
    fake::MakeFile(kBase + "\\one\\two\\three\\deep.txt", "d", faHidden | faSysFile);
    fake::MakeFolder(kBase + "\\one\\two\\empty");
    fake::MakeFolder(kBase + "\\Hidden", faDirectory | faHidden | faSysFile);
    fake::MakeFile(kBase + "\\Hidden\\in.txt");
    fake::MakeFile(kBase + "\\one\\after.txt");
    fake::MakeFile("C:\\Users\\Ann.Smith\\AppData\\Roaming\\neighbour.txt");
    Remove(kBase);

    EXPECT_FALSE(fake::Exists(kBase));
    EXPECT_TRUE(fake::IsFile("C:\\Users\\Ann.Smith\\AppData\\Roaming\\neighbour.txt"));
    EXPECT_EQ(fake::MaxOpenSearches(), 4);

    const std::vector<std::string> removed = fake::Succeeded("rmdir");
    EXPECT_THAT(removed, ElementsAre(kBase + "\\one\\two\\three", kBase + "\\one\\two\\empty", kBase + "\\one\\two",
                                     kBase + "\\one", kBase + "\\Hidden", kBase));
    for (const std::string& folder : removed) {
        const int closed = fake::IndexOf("search-close", folder + "\\*.*");
        EXPECT_GE(closed, 0) << folder;
        EXPECT_LT(closed, fake::IndexOf("rmdir", folder)) << folder;
    }
    EXPECT_EQ(fake::Events().back().op, "rmdir");
    EXPECT_EQ(fake::Events().back().arg, kBase);
}

TEST_F(RemoveFolderTree, UndeletableFileKeepsItsFolderAndAncestors) {
    for (const bool readOnly : {true, false}) {
        fake::Reset();
        fake::MakeFile(kBase + "\\a.txt");
        fake::MakeFile(kBase + "\\data\\inner\\locked.db", "x", readOnly ? platform::faReadOnly : platform::faArchive);
        if (!readOnly) fake::SetHeldOpen(kBase + "\\data\\inner\\locked.db");
        fake::MakeFile(kBase + "\\data\\inner\\free.db");
        fake::MakeFile(kBase + "\\data\\z.txt");
        fake::MakeFile(kBase + "\\other\\o.txt");
        Remove(kBase);
        EXPECT_THAT(fake::Tree(kBase), ElementsAre(kBase + "\\data\\", kBase + "\\data\\inner\\",
                                                   kBase + "\\data\\inner\\locked.db"))
            << (readOnly ? "read-only" : "held open");
        // Every folder is still offered to the removal.
        EXPECT_THAT(fake::Log("rmdir"),
                    ElementsAre(kBase + "\\data\\inner", kBase + "\\data", kBase + "\\other", kBase));
    }
}

TEST_F(RemoveFolderTree, FolderWithAFullStopIsNeitherEnteredNorRemoved) {
    for (const std::string name : {".cache", "v1.2", "backup.", "a.b.c"}) {
        fake::Reset();
        fake::MakeFile(kBase + "\\first.txt");
        fake::MakeFile(kBase + "\\sub\\" + name + "\\kept.txt");
        fake::MakeFolder(kBase + "\\sub\\" + name + "\\nested");
        fake::MakeFile(kBase + "\\sub\\gone.txt");
        fake::MakeFile(kBase + "\\sub\\plain\\gone.txt");
        fake::MakeFile(kBase + "\\last.txt");
        Remove(kBase);
        const std::string dotted = kBase + "\\sub\\" + name;
        EXPECT_THAT(fake::Tree(kBase), ElementsAre(kBase + "\\sub\\", dotted + "\\", dotted + "\\kept.txt",
                                                   dotted + "\\nested\\"))
            << name;
        for (const fake::Event& event : fake::Events())
            EXPECT_FALSE(StartsWith(event.arg, dotted)) << name << ": " << event.op << " " << event.arg;
        EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase + "\\sub\\plain", kBase + "\\sub", kBase));
    }
}

TEST_F(RemoveFolderTree, TrailingSeparatorGivesTheSameResult) {
    auto build = [] {
        fake::MakeFile(kBase + "\\a.txt");
        fake::MakeFile(kBase + "\\sub\\b.txt");
        fake::MakeFile(kBase + "\\stay\\ro.txt", "", platform::faReadOnly);
        fake::MakeFile(kBase + "\\stay\\c.txt");
    };
    build();
    Remove(kBase);
    const auto treeWithout = fake::Tree("C:\\");
    std::vector<std::string> deletedWithout = fake::Succeeded("delete");

    fake::Reset();
    build();
    Remove(kBase + "\\");
    EXPECT_EQ(fake::Tree("C:\\"), treeWithout);
    std::vector<std::string> deletedWith = fake::Succeeded("delete");
    EXPECT_THAT(deletedWith, Contains(kBase + "\\\\a.txt")) << "entry paths are joined as given";
    std::transform(deletedWith.begin(), deletedWith.end(), deletedWith.begin(), Collapse);
    EXPECT_EQ(deletedWith, deletedWithout);

    // And with nothing left in the way, both forms remove the folder itself.
    for (const std::string& path : {kBase, kBase + "\\"}) {
        fake::Reset();
        fake::MakeFile(kBase + "\\a.txt");
        fake::MakeFile(kBase + "\\sub\\b.txt");
        Remove(path);
        EXPECT_FALSE(fake::Exists(kBase)) << path;
    }
}

TEST_F(RemoveFolderTree, SearchFailureEndsOnlyThatFoldersWalk) {
    fake::MakeFile(kBase + "\\a.txt");
    fake::MakeFile(kBase + "\\sub\\1.txt");
    fake::MakeFile(kBase + "\\sub\\2.txt");
    fake::MakeFile(kBase + "\\sub\\3.txt");
    fake::MakeFile(kBase + "\\z.txt");
    fake::FailSearchAfter(kBase + "\\sub", 3);  // ".", "..", 1.txt
    Remove(kBase);
    EXPECT_THAT(fake::Tree(kBase), ElementsAre(kBase + "\\sub\\", kBase + "\\sub\\2.txt", kBase + "\\sub\\3.txt"));
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase + "\\sub", kBase));
    EXPECT_THAT(fake::Log("delete"), Contains(kBase + "\\z.txt"));

    fake::Reset();
    fake::MakeFile(kBase + "\\locked\\x.txt");
    fake::MakeFolder(kBase + "\\empty");
    fake::FailSearchOpen(kBase + "\\locked");
    Remove(kBase);
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase + "\\locked", kBase + "\\empty", kBase));
    EXPECT_THAT(fake::Tree(kBase), ElementsAre(kBase + "\\locked\\", kBase + "\\locked\\x.txt"));
}

TEST_F(RemoveFolderTree, LinksAreRemovedNotFollowed) {
    fake::MakeFile("C:\\Outside\\precious.txt");
    fake::MakeFile("C:\\Outside\\deep\\more.txt");
    fake::MakeFile("C:\\Outside\\file.txt");
    fake::MakeFolderLink(kBase + "\\junction", "C:\\Outside");
    fake::MakeFolderLink(kBase + "\\sub\\nested", "C:\\Outside\\deep");
    fake::MakeFileLink(kBase + "\\shortcut", "C:\\Outside\\file.txt");
    fake::MakeFile(kBase + "\\own.txt");
    const auto outside = fake::Tree("C:\\Outside");
    Remove(kBase);

    EXPECT_EQ(fake::Tree("C:\\Outside"), outside);
    EXPECT_FALSE(fake::Exists(kBase));
    for (const fake::Event& event : fake::Events()) {
        if (event.op != "search-open" && event.op != "search-fail" && event.op != "delete" && event.op != "rmdir")
            continue;
        EXPECT_TRUE(StartsWith(event.arg, kBase)) << event.op << " " << event.arg;
        EXPECT_FALSE(StartsWith(event.arg, kBase + "\\junction\\")) << event.op << " " << event.arg;
        EXPECT_FALSE(StartsWith(event.arg, kBase + "\\sub\\nested\\")) << event.op << " " << event.arg;
    }
    EXPECT_THAT(fake::Succeeded("delete"), Contains(kBase + "\\shortcut"));
    EXPECT_THAT(fake::Succeeded("rmdir"), Contains(kBase + "\\junction"));
}

}  // namespace
