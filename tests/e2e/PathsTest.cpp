// Paths as users' machines have them: links in and as the data folder,
// names outside the ANSI code page, trees deeper than MAX_PATH; under Wine,
// what only Linux can make (links to files, names no Windows rule allows);
// a CD on a network share.
#include "E2E.h"

#include <vector>

namespace e2e {
namespace {

using Paths = E2E;

// A folder outside the data folder for a link to point to.
std::string MakeLinkTarget(const std::string& folder) {
    const std::string target = FreshFolder(folder + "\\elsewhere");
    MakeFile(target + "\\photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\r\n", 12));
    MakeFile(target + "\\notes.txt", "keep me\r\n");
    MakeFile(target + "\\hidden.dat", "h", FILE_ATTRIBUTE_HIDDEN);
    MakeFile(target + "\\album\\one.txt", "one");
    MakeFile(target + "\\album\\two.txt", "two");
    return target;
}

// A link is never followed. This Wine cannot remove one from Windows code,
// so the data folder stays and the box must say so; a box that matches what
// is left is the honest one whatever the platform.
class LinkedData : public Paths {
protected:
    void Run(bool dataFolderIsLink) {
        const Cd cd = MakeCd();
        const std::string target = MakeLinkTarget(CaseFolder());
        const std::string data = DataFolder();
        RemoveTree(data);
        std::string link = data;
        std::vector<std::string> removable;
        if (!dataFolderIsLink) {
            MakeFile(data + "\\settings.dat", "s");
            MakeFile(data + "\\hidden.dat", "h", FILE_ATTRIBUTE_HIDDEN);
            MakeFile(data + "\\cache\\thumbs.db", "t");
            removable = {"\\settings.dat", "\\hidden.dat", "\\cache"};
            link = data + "\\shared";
        }
        MakeFolderLink(link, target);
        const std::string before = Contents(target);
        UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG) {
            EXPECT_EQ(before, Contents(target)) << "the link's target stays byte for byte";
            for (const auto& name : removable) EXPECT_FALSE(Exists(data + name)) << "removed: " << data + name;
            Note(IsLink(link) ? "the link stays (Wine removes none from Windows code)" : "the link is gone");
            if (!Exists(data)) return ExpectResultBox(program, box, kSuccessText);
            // Named as a link, as the cause: no handle shows Wine's Unix link
            // to be one, so the program leaves it rather than risk its target.
            Note("the box says: " + Quote(box.text));
            const std::string kept = " (a link): left in place, as removing it could touch what it points to";
            ExpectIncompleteBox(program, box, data + "\\", {(dataFolderIsLink ? "Trovamix" : "shared") + kept}, 1,
                                kByHandAdvice);
        });
        RemoveLink(link);
        EXPECT_EQ(before, Contents(target)) << "the target is still whole once the link is gone";
        RemoveTree(target);
    }
};

TEST_F(LinkedData, DataFolderIsLink) { Run(true); }
TEST_F(LinkedData, LinkInsideDataFolder) { Run(false); }

const char kLinkKept[] = " (a link): left in place, as removing it could touch what it points to";
const char kUnusableName[] = ": left in place, as Windows cannot use its name";

// What only Linux can make lies in the data folder; afterwards the tree is
// removed from the Unix side, which takes any name and follows no link.
class MadeOnLinux : public Paths {
protected:
    void TearDown() override {
        RemoveTreeFromUnix(DataFolder());
        Paths::TearDown();
    }
};

// A Unix link to a file looks like a plain file under Wine, and deleting it
// would delete what it points to: the links stay, what they point to stays
// byte for byte, and everything else goes.
TEST_F(MadeOnLinux, LinksToFilesKeepWhatTheyPointTo) {
    const Cd cd = MakeCd();
    const std::string outside = FreshFolder(CaseFolder() + "\\elsewhere");
    MakeFile(outside + "\\notes.txt", "my notes\r\n");
    MakeFile(outside + "\\photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10));
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\settings.dat", "s");
    MakeFile(data + "\\deep\\er\\own.txt", "o");
    MakeUnixFileLink(data + "\\linkfile", outside + "\\notes.txt");
    MakeUnixFileLink(data + "\\deep\\er\\notes.txt", outside + "\\photo.jpg");
    const std::string before = Contents(outside);
    UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG) {
        EXPECT_EQ(before, Contents(outside)) << "what the links point to stays byte for byte";
        EXPECT_TRUE(Exists(data + "\\linkfile") && Exists(data + "\\deep\\er\\notes.txt")) << "the links stay";
        for (const char* name : {"\\settings.dat", "\\deep\\er\\own.txt"})
            EXPECT_FALSE(Exists(data + name)) << "removed: " << data + name;
        ExpectIncompleteBox(program, box, data + "\\",
                            {std::string("linkfile") + kLinkKept, std::string("deep\\er\\notes.txt") + kLinkKept}, 2,
                            kByHandAdvice);
    });
}

// A Unix name may hold a backslash: joined into a path, "lnk\\precious"
// beside the link "lnk" would name a folder in the link's target. Such
// names are kept and told, and what the link points to stays byte for byte.
TEST_F(MadeOnLinux, NamesHoldingABackslashBesideALink) {
    const Cd cd = MakeCd();
    const std::string outside = FreshFolder(CaseFolder() + "\\elsewhere");
    MakeFile(outside + "\\precious\\in.txt", "in");
    MakeFile(outside + "\\notes.txt", "notes");
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\settings.dat", "s");
    MakeFolderLink(data + "\\lnk", outside);
    MakeUnixName(data, "lnk\\precious", true);
    MakeUnixName(data, "lnk\\notes.txt", false, "x");
    const std::string before = Contents(outside);
    UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG) {
        EXPECT_EQ(before, Contents(outside)) << "what the link points to stays byte for byte";
        EXPECT_FALSE(Exists(data + "\\settings.dat")) << "removed: " << data << "\\settings.dat";
        ExpectIncompleteBox(program, box, data + "\\",
                            {std::string("lnk") + kLinkKept, std::string("lnk\\precious\\") + kUnusableName,
                             std::string("lnk\\notes.txt") + kUnusableName},
                            3, kByHandAdvice);
    });
    RemoveLink(data + "\\lnk");
}

// A Unix name may hold CR and LF, which Windows cannot open: the name
// stays, and shows in the box on one line, its CR and LF made visible.
TEST_F(MadeOnLinux, ANameHoldingCrLfAddsNoLine) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\settings.dat", "s");
    MakeUnixName(data, "notes\r\nEverything else was removed.txt", false, "n");
    UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG) {
        EXPECT_FALSE(Exists(data + "\\settings.dat")) << "removed: " << data << "\\settings.dat";
        // CR and LF as their control pictures, U+240D and U+240A; the reason in
        // the words of the system (Wine's).
        ExpectIncompleteBox(program, box, data + "\\",
                            {"notes\xE2\x90\x8D\xE2\x90\x8A" "Everything else was removed.txt: Invalid name"}, 1,
                            kByHandAdvice);
        EXPECT_EQ(std::string::npos, box.text.find("\r\nEverything else was removed.txt")) << box.text;
    });
}

// A CD on a network share: started as \\server\share\Uninstall.exe, the
// program reads the catalog.ini beside it (Wine names its path
// UNC\server\share\...).
TEST_F(Paths, StartedFromAShare) {
    const Cd cd = MakeCd();
    MakeFile(FreshDataFolder() + "\\settings.dat", "s");
    std::string dosDevices = UnixPathOf(SystemDrive());  // ".../dosdevices/c:/"
    dosDevices.erase(dosDevices.find_last_of('/', dosDevices.size() - 2));
    const std::string server = dosDevices + "/unc/trovamix-cd";
    RunUnix("mkdir -p " + ShellQuoted(server) + " && ln -sfn " + ShellQuoted(UnixPathOf(cd.folder)) + " " +
            ShellQuoted(server + "/cd"));
    const std::string shared = "\\\\trovamix-cd\\cd\\Uninstall.exe";
    ASSERT_TRUE(Exists(shared)) << "fixture: the share serves the CD";
    {
        Program program(shared);
        program.ClickOn(program.uninstallButton);
        const auto box = program.WaitBox(15000);
        ASSERT_TRUE(box) << "a message box within 15 s";
        ExpectRemovedWhole(program, *box);
        EXPECT_TRUE(program.Dismiss(*box)) << "the box closes with OK";
        ExpectExit(program);
    }
    RunUnix("rm -rf " + ShellQuoted(server));
}

// Names outside the ANSI code page, which the A calls see as '?'.
TEST_F(Paths, UnicodeNames) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\Кино.txt", "кино");
    MakeFile(data + "\\日本.txt", "日本");
    MakeFile(data + "\\\U0001F3AC.txt", "clap");
    MakeFile(data + "\\Скрытый.dat", "h", FILE_ATTRIBUTE_HIDDEN);
    MakeFile(data + "\\plain.txt", "p");
    MakeFile(data + "\\Папка\\файл.txt", "f");
    UninstallOnce(cd, [](Program& program, const Box& box, ULONGLONG) { ExpectRemovedWhole(program, box); });
}

// About 1,000 characters deep: only long-form W calls reach the bottom.
TEST_F(Paths, DeepTree) {
    const Cd cd = MakeCd();
    std::string path = FreshDataFolder();
    MakeFile(path + "\\top.txt", "t");
    for (int level = 1; path.size() < 1000; ++level) {
        path += Format("\\level-%02d-", level) + std::string(40, 'd');
        MakeFolder(path);
        if (level % 5 == 0)
            MakeFile(path + Format("\\file-%02d.txt", level), "f", level % 10 == 0 ? FILE_ATTRIBUTE_HIDDEN : 0);
    }
    const std::string bottom = path + "\\bottom.txt";
    MakeFile(bottom, "b");
    Note(Format("the deepest file's path has %llu characters", static_cast<unsigned long long>(Wide(bottom).size())));
    UninstallOnce(cd, [](Program& program, const Box& box, ULONGLONG) { ExpectRemovedWhole(program, box); });
}

}  // namespace
}  // namespace e2e
