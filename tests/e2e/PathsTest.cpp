// Paths as users' machines have them: links in and as the data folder,
// names outside the ANSI code page, trees deeper than MAX_PATH.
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
