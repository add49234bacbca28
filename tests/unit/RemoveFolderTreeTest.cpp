// Depth-first removal of a folder tree, given in long form as the uninstall
// action gives it.
#include "FakeTest.h"

#include <algorithm>
#include <functional>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A full stop in the user name must not matter: only subfolder names count.
const std::string kBase = "\\\\?\\C:\\Users\\Ann.Smith\\AppData\\Roaming\\Trovamix";
const std::string kOutside = "C:\\Outside";

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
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

TEST_F(RemoveFolderTree, DeletesAFoldersFilesThenWalksItsSubfolders) {
    fake::MakeFile(kBase + "\\a.txt");
    fake::MakeFile(kBase + "\\sub\\x.txt");
    fake::MakeFile(kBase + "\\b.txt");
    Remove(kBase);
    EXPECT_THAT(LogOf({"is-link", "search-open", "search-fail", "search-close", "delete", "rmdir"}),
                ElementsAre("is-link " + kBase,
                            "search-open " + kBase + "\\*",
                            "delete " + kBase + "\\a.txt",
                            "delete " + kBase + "\\b.txt",
                            "search-close " + kBase + "\\*",
                            "search-open " + kBase + "\\sub\\*",
                            "delete " + kBase + "\\sub\\x.txt",
                            "search-close " + kBase + "\\sub\\*",
                            "rmdir " + kBase + "\\sub",
                            "rmdir " + kBase));
    EXPECT_FALSE(fake::Exists(kBase));
}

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
    Remove(kBase + "\\");
    EXPECT_TRUE(fake::IsFile(kBase));
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase));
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
    EXPECT_EQ(fake::MaxOpenSearches(), 1) << "depth must cost no open searches";

    const std::vector<std::string> removed = fake::Succeeded("rmdir");
    EXPECT_THAT(removed, ElementsAre(kBase + "\\one\\two\\three", kBase + "\\one\\two\\empty", kBase + "\\one\\two",
                                     kBase + "\\one", kBase + "\\Hidden", kBase));
    for (const std::string& folder : removed) {
        const int closed = fake::IndexOf("search-close", folder + "\\*");
        EXPECT_GE(closed, 0) << folder;
        EXPECT_LT(closed, fake::IndexOf("rmdir", folder)) << folder;
    }
    EXPECT_EQ(fake::Events().back().op, "rmdir");
    EXPECT_EQ(fake::Events().back().arg, kBase);
}

struct KeptFileCase {
    const char* label;
    std::function<void(const std::string& path)> keep;
};

class UndeletableFile : public RemoveFolderTree, public ::testing::WithParamInterface<KeptFileCase> {};

TEST_P(UndeletableFile, KeepsItsFolderAndAncestors) {
    const std::string locked = kBase + "\\data\\inner\\locked.db";
    fake::MakeFile(kBase + "\\a.txt");
    fake::MakeFile(locked);
    GetParam().keep(locked);
    fake::MakeFile(kBase + "\\data\\inner\\free.db");
    fake::MakeFile(kBase + "\\data\\z.txt");
    fake::MakeFile(kBase + "\\other\\o.txt");
    Remove(kBase);
    const std::string base = kBase.substr(4);  // as the fake lists it
    EXPECT_THAT(fake::Tree(kBase), ElementsAre(base + "\\data\\", base + "\\data\\inner\\", base + "\\data\\inner\\locked.db"));
    // Every folder is still offered to the removal.
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase + "\\data\\inner", kBase + "\\data", kBase + "\\other", kBase));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndeletableFile,
    ::testing::Values(KeptFileCase{"read only", [](const std::string& p) { fake::SetAttributes(p, platform::faReadOnly); }},
                      KeptFileCase{"held open", [](const std::string& p) { fake::SetHeldOpen(p); }},
                      KeptFileCase{"access denied", [](const std::string& p) { fake::SetDenied(p); }}),
    LabelName());

struct DottedCase {
    const char* label;
    std::string name;
};

class FolderWithAFullStop : public RemoveFolderTree, public ::testing::WithParamInterface<DottedCase> {};

TEST_P(FolderWithAFullStop, IsNeitherEnteredNorRemoved) {
    const std::string dotted = kBase + "\\sub\\" + GetParam().name;
    fake::MakeFile(kBase + "\\first.txt");
    fake::MakeFile(dotted + "\\kept.txt");
    fake::MakeFolder(dotted + "\\nested");
    fake::MakeFile(kBase + "\\sub\\gone.txt");
    fake::MakeFile(kBase + "\\sub\\plain\\gone.txt");
    fake::MakeFile(kBase + "\\last.txt");
    Remove(kBase);
    const std::string listed = dotted.substr(4);
    EXPECT_THAT(fake::Tree(kBase), ElementsAre(kBase.substr(4) + "\\sub\\", listed + "\\", listed + "\\kept.txt",
                                               listed + "\\nested\\"));
    for (const fake::Event& event : fake::Events())
        EXPECT_FALSE(StartsWith(event.arg, dotted)) << event.op << " " << event.arg;
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase + "\\sub\\plain", kBase + "\\sub", kBase));
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderWithAFullStop,
                         ::testing::Values(DottedCase{"leading", ".cache"}, DottedCase{"inside", "v1.2"},
                                           DottedCase{"trailing", "backup."}, DottedCase{"several", "a.b.c"}),
                         LabelName());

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
    const auto logWithout = fake::Log();

    fake::Reset();
    build();
    Remove(kBase + "\\");
    EXPECT_EQ(fake::Tree("C:\\"), treeWithout);
    EXPECT_EQ(fake::Log(), logWithout) << "the separator is dropped before any question is asked";
}

TEST_F(RemoveFolderTree, SearchFailureMidwayEndsOnlyThatFoldersWalk) {
    fake::MakeFile(kBase + "\\a.txt");
    fake::MakeFile(kBase + "\\sub\\1.txt");
    fake::MakeFile(kBase + "\\sub\\2.txt");
    fake::MakeFile(kBase + "\\sub\\3.txt");
    fake::MakeFile(kBase + "\\z.txt");
    fake::FailSearchAfter(kBase + "\\sub", 3);  // ".", "..", 1.txt
    Remove(kBase);
    const std::string base = kBase.substr(4);
    EXPECT_THAT(fake::Tree(kBase), ElementsAre(base + "\\sub\\", base + "\\sub\\2.txt", base + "\\sub\\3.txt"));
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase + "\\sub", kBase));
    EXPECT_THAT(fake::Log("delete"), Contains(kBase + "\\z.txt"));
}

TEST_F(RemoveFolderTree, FolderThatCannotBeSearchedIsStillOfferedToTheRemoval) {
    fake::MakeFile(kBase + "\\locked\\x.txt");
    fake::MakeFolder(kBase + "\\empty");
    fake::FailSearchOpen(kBase + "\\locked");
    Remove(kBase);
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kBase + "\\locked", kBase + "\\empty", kBase));
    EXPECT_THAT(fake::Tree(kBase),
                ElementsAre(kBase.substr(4) + "\\locked\\", kBase.substr(4) + "\\locked\\x.txt"));
}

TEST_F(RemoveFolderTree, LinksInsideAreRemovedNotFollowed) {
    fake::MakeFile(kOutside + "\\precious.txt");
    fake::MakeFile(kOutside + "\\deep\\more.txt");
    fake::MakeFile(kOutside + "\\file.txt");
    fake::MakeFolderLink(kBase + "\\junction", kOutside);
    fake::MakeFolderLink(kBase + "\\sub\\nested", kOutside + "\\deep");
    fake::MakeFileLink(kBase + "\\shortcut", kOutside + "\\file.txt");
    fake::MakeFile(kBase + "\\own.txt");
    const auto outside = fake::Tree(kOutside);
    Remove(kBase);

    EXPECT_EQ(fake::Tree(kOutside), outside);
    EXPECT_FALSE(fake::Exists(kBase));
    for (const fake::Event& event : fake::Events()) {
        if (event.op != "search-open" && event.op != "search-fail" && event.op != "delete" && event.op != "rmdir" &&
            event.op != "rmlink")
            continue;
        EXPECT_TRUE(StartsWith(event.arg, kBase)) << event.op << " " << event.arg;
        EXPECT_FALSE(StartsWith(event.arg, kBase + "\\junction\\")) << event.op << " " << event.arg;
        EXPECT_FALSE(StartsWith(event.arg, kBase + "\\sub\\nested\\")) << event.op << " " << event.arg;
    }
    EXPECT_THAT(fake::Succeeded("delete"), Contains(kBase + "\\shortcut"));
    EXPECT_THAT(fake::Succeeded("rmlink"), Contains(kBase + "\\junction"));
}

// The fault this guards against: asked with its trailing separator, a link
// answers for the folder it points to, and the walk emptied the target.
class GivenFolderIsALink : public RemoveFolderTree, public ::testing::WithParamInterface<const char*> {};

TEST_P(GivenFolderIsALink, LosesOnlyTheLink) {
    fake::MakeFile(kOutside + "\\precious.txt", "keep me");
    fake::MakeFile(kOutside + "\\sub\\more.txt");
    fake::MakeFolderLink(kBase, kOutside);
    const auto outside = fake::Tree(kOutside);
    Remove(kBase + GetParam());
    EXPECT_EQ(fake::Tree(kOutside), outside);
    EXPECT_THAT(fake::Log("search-open"), IsEmpty());
    EXPECT_THAT(fake::Log("is-link"), ElementsAre(kBase));
    EXPECT_THAT(fake::Log("rmdir"), IsEmpty());
    EXPECT_THAT(fake::Log("rmlink"), ElementsAre(kBase));
    EXPECT_FALSE(fake::Exists(kBase));
}

INSTANTIATE_TEST_SUITE_P(Given, GivenFolderIsALink, ::testing::Values("", "\\"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? "WithSeparator" : "WithoutSeparator");
                         });

}  // namespace
