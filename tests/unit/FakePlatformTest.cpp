// The fake machine's own rules, which the other tests lean on.
#include "FakeTest.h"

namespace {

using ::testing::ElementsAre;

class FakeMachine : public FakeTest {};

// Names match without regard to letter case, and doubled separators count as one. A single
// MakeFile also creates the folders above the file, which is why the folder checks hold. The order
// matters: the folder answers 145 while the file is in it and goes only after the file has been
// deleted.
TEST_F(FakeMachine, PathsFollowWindowsRules) {
    fake::MakeFile("C:\\Data\\Sub\\File.TXT");
    EXPECT_TRUE(fake::IsFile("c:\\data\\\\sub\\file.txt"));
    EXPECT_TRUE(platform::FolderExists("C:\\DATA\\sub\\"));
    EXPECT_TRUE(platform::FolderExists("C:\\"));
    EXPECT_FALSE(platform::FolderExists("C:\\Data\\Sub\\File.TXT"));
    // A trailing separator is refused on a file, though folders accept it.
    EXPECT_EQ(platform::DeleteFileAt("C:\\Data\\Sub\\File.TXT\\"), 123u);
    EXPECT_EQ(platform::RemoveEmptyFolder("C:\\Data\\Sub\\\\"), 145u);
    EXPECT_EQ(platform::DeleteFileAt("C:\\Data\\\\Sub\\file.txt"), 0u);
    EXPECT_EQ(platform::DeleteFileAt("C:\\Data\\Sub"), 5u);  // a folder
    EXPECT_EQ(platform::RemoveEmptyFolder("C:\\Data\\\\Sub\\"), 0u);
    EXPECT_EQ(platform::RemoveEmptyFolder("C:\\"), 5u);
    // The log keeps each path as it was passed, doubled separators included, and holds the two
    // refused attempts as well as the one that worked.
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre("C:\\Data\\Sub\\\\", "C:\\Data\\\\Sub\\", "C:\\"));
}

TEST_F(FakeMachine, SearchListsDotEntriesAndFollowsLinks) {
    fake::MakeFile("C:\\Target\\t.txt");
    fake::MakeFolderLink("C:\\Data\\Link", "C:\\Target");
    fake::MakeFile("C:\\Data\\h.txt", "", platform::faHidden);
    std::vector<std::string> names;
    {
        platform::DirectorySearch search;
        platform::SearchEntry entry;
        // The path goes through the link and a doubled separator, yet lists the target's contents.
        // Callers also receive "." and ".." and have to skip them themselves.
        for (bool found = search.First("C:\\Data\\Link\\\\*.*", platform::faAnyFile, entry); found;
             found = search.Next(entry))
            names.push_back(entry.name);
        // Running out of entries does not close the search; it stays open until the object goes
        // out of scope.
        EXPECT_EQ(fake::OpenSearches(), 1);
    }
    EXPECT_EQ(fake::OpenSearches(), 0);
    EXPECT_THAT(names, ElementsAre(".", "..", "t.txt"));

    // The mask leaves out hidden entries and folders when it lacks their bits.
    names.clear();
    platform::DirectorySearch search;
    platform::SearchEntry entry;
    for (bool found = search.First("C:\\Data\\*.*", platform::faArchive, entry); found; found = search.Next(entry))
        names.push_back(entry.name);
    // Nothing is left: h.txt is hidden, and the link and the dot entries are folders.
    EXPECT_THAT(names, ElementsAre());

    // Without a trailing separator the link itself is removed, even though its target is not
    // empty, and the target's file stays.
    EXPECT_EQ(platform::RemoveEmptyFolder("C:\\Data\\Link"), 0u);
    EXPECT_TRUE(fake::IsFile("C:\\Target\\t.txt"));
}

TEST_F(FakeMachine, FilesOpenWithSystemErrorNumbers) {
    fake::MakeFile("C:\\D\\f.ini", "abcdef");
    fake::MakeFile("C:\\D\\denied.ini", "x");
    fake::SetDenied("C:\\D\\denied.ini");
    platform::ReadOnlyFile missingFile, missingFolder, folder, denied, good;
    // A file absent from an existing folder gives 2, and an absent folder gives 3. Opening a
    // folder as a file gives 5, the same as a denied file.
    EXPECT_EQ(missingFile.Open("C:\\D\\g.ini"), 2u);
    EXPECT_EQ(missingFolder.Open("C:\\E\\f.ini"), 3u);
    EXPECT_EQ(folder.Open("C:\\D"), 5u);
    EXPECT_EQ(denied.Open("C:\\D\\denied.ini"), 5u);
    EXPECT_EQ(platform::DeleteFileAt("C:\\D\\denied.ini"), 5u);
    // Six bytes in pieces of four arrive as "abcd", then "ef", then a read that succeeds with 0
    // bytes, which is the end of the file. A short read alone is therefore not the end.
    fake::SetReadChunk(4);
    ASSERT_EQ(good.Open("C:\\d\\F.INI"), 0u);
    char buffer[16];
    std::size_t got = 0;
    EXPECT_EQ(good.Read(buffer, sizeof buffer, got), 0u);
    EXPECT_EQ(std::string(buffer, got), "abcd");
    EXPECT_EQ(platform::DeleteFileAt("C:\\D\\f.ini"), 32u) << "open for reading only, not for deletion";
    EXPECT_EQ(good.Read(buffer, sizeof buffer, got), 0u);
    EXPECT_EQ(std::string(buffer, got), "ef");
    EXPECT_EQ(good.Read(buffer, sizeof buffer, got), 0u);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(good.Close(), 0u);
    // The four failed opens leave nothing open, so closing the good file brings the count to 0.
    EXPECT_EQ(fake::OpenFiles(), 0);
}

// Class and title are compared without regard to letter case, and the title must match in full, so
// "Spring" alone finds nothing. Two windows fit here, and the one added first is returned.
TEST_F(FakeMachine, WindowsAreFoundLikeFindWindow) {
    fake::AddTopWindow("TForm1", "Other");
    const auto match = fake::AddTopWindow("tform1", "SPRING - Trovamix");
    fake::AddTopWindow("TFORM1", "Spring - Trovamix");
    EXPECT_EQ(platform::FindTopWindow("TFORM1", "Spring - Trovamix"), match);
    EXPECT_EQ(platform::FindTopWindow("TFORM1", "Spring"), nullptr);
}

// As on the system: asked with a trailing separator, a link answers for the
// folder it points to; without one, for itself.
TEST_F(FakeMachine, ATrailingSeparatorOnALinkNamesItsTarget) {
    fake::MakeFile("C:\\Target\\t.txt");
    fake::MakeFolderLink("C:\\Data\\Link", "C:\\Target");
    EXPECT_TRUE(platform::IsLink("C:\\Data\\Link"));
    EXPECT_TRUE(platform::IsLink("\\\\?\\C:\\Data\\Link"));
    EXPECT_FALSE(platform::IsLink("C:\\Data\\Link\\"));
    EXPECT_FALSE(platform::IsLink("\\\\?\\C:\\Data\\Link\\"));
    EXPECT_EQ(platform::RemoveEmptyFolder("C:\\Data\\Link\\"), 145u) << "the target is not empty";
    EXPECT_TRUE(fake::IsFile("C:\\Target\\t.txt"));
}

// Once a path has the long prefix nothing is tidied: dot parts, forward slashes and doubled
// separators each give 123, although the usual form accepts doubled ones. Code that builds long
// paths must clean them first.
TEST_F(FakeMachine, LongFormIsTakenLiterally) {
    fake::MakeFile("C:\\D\\f.ini", "x");
    platform::ReadOnlyFile plain, dot, dots, slash, doubled, deep;
    EXPECT_EQ(plain.Open("\\\\?\\C:\\D\\f.ini"), 0u);
    EXPECT_EQ(dot.Open("\\\\?\\C:\\D\\.\\f.ini"), 123u);
    EXPECT_EQ(dots.Open("\\\\?\\C:\\D\\..\\D\\f.ini"), 123u);
    EXPECT_EQ(slash.Open("\\\\?\\C:\\D/f.ini"), 123u);
    EXPECT_EQ(doubled.Open("\\\\?\\C:\\D\\\\f.ini"), 123u);
    // The usual form stops at 260 characters; the long form does not.
    const std::string folder = "C:\\" + std::string(300, 'x');
    fake::MakeFile("\\\\?\\" + folder + "\\f.ini", "y");
    EXPECT_EQ(deep.Open("\\\\?\\" + folder + "\\f.ini"), 0u);
    // The file was just opened by its long form, so only the form of the path makes it invisible
    // here.
    EXPECT_FALSE(fake::Exists(folder + "\\f.ini"));
}

}  // namespace
