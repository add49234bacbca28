// A Windows user whose name is outside the ANSI code page (a prefix made
// with USER=Дмитрий, register.cmake), so that the data folder's own path is
// too: the A calls would see it as '?'.
#include "E2E.h"

namespace e2e {
namespace {

using CyrillicUser = E2E;

TEST_F(CyrillicUser, RemovesAndReports) {
    const std::string appData = AppDataFolder();
    ASSERT_TRUE(OutsideAnsi(appData)) << "the prefix's user is not Cyrillic: " << Quote(appData);
    const Cd cd = MakeCd();
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "with a read-only file" : "all removable");
        const std::string data = FreshDataFolder();
        MakeFile(data + "\\settings.dat", "s");
        MakeFile(data + "\\Избранное.txt", "f");
        MakeFile(data + "\\cache\\thumbs.db", "t");
        if (readOnly) MakeFile(data + "\\Заметки.txt", "r", FILE_ATTRIBUTE_READONLY);
        UninstallOnce(cd, [&](Program& program, const Box& box, ULONGLONG) {
            if (!readOnly) return ExpectRemovedWhole(program, box);
            EXPECT_TRUE(Exists(data + "\\Заметки.txt")) << "the read-only file stays";
            for (const char* name : {"\\settings.dat", "\\Избранное.txt", "\\cache"})
                EXPECT_FALSE(Exists(data + name)) << "removed: " << data + name;
            ExpectResultBox(program, box,
                            boxtext::Incomplete(appData + "\\Trovamix\\", "Заметки.txt: read-only\r\n", kByHandAdvice));
        });
    }
}

}  // namespace
}  // namespace e2e
