// What a click on "Uninstall" does, seen through the fake machine.
#include "FakeTest.h"

#include "platform/Exceptions.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kAppData = "C:\\Users\\Ann\\AppData\\Roaming";
const std::string kDataFolder = kAppData + "\\Trovamix\\";
const char kSettings[] = "C:\\Program\\data\\catalog.ini";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class UninstallAction : public FakeTest {
protected:
    void SetUp() override {
        FakeTest::SetUp();
        BuildMainWindow(Form1, nullptr);
        fake::ClearLog();
    }

    static void Catalog(const std::string& appData,
                        const std::string& settings = "[Catalog]\r\ntitle=Spring Catalog\r\n") {
        fake::SetShellPath(appData);
        fake::MakeFile(kSettings, settings);
    }

    static void ClickUninstall() { ASSERT_TRUE(fake::Click(Form1->UninstallButton)); }

    static std::vector<std::string> Changes() {
        return LogOf({"search-open", "search-fail", "delete", "rmdir", "close-request"});
    }
};

TEST_F(UninstallAction, ClosesTheCatalogThenRemovesTheFolderThenReports) {
    Catalog(kAppData);
    fake::MakeFile(kAppData + "\\Trovamix\\catalog.db");
    fake::MakeFile(kAppData + "\\Trovamix\\Cache\\page.bin");
    fake::SetHeldOpen(kAppData + "\\Trovamix\\catalog.db");
    fake::MakeFile(kAppData + "\\Other\\keep.txt");
    // The catalog lets go of its database when it closes.
    fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix",
                       [] { fake::SetHeldOpen(kAppData + "\\Trovamix\\catalog.db", false); });
    ClickUninstall();

    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_TRUE(fake::IsFile(kAppData + "\\Other\\keep.txt"));
    ASSERT_EQ(fake::CloseRequests().size(), 1u);
    EXPECT_EQ(fake::CloseRequests()[0].timeoutMs, 10000u);

    const int located = fake::IndexOf("shell-location");
    const int read = fake::IndexOf("close-file", kSettings);
    const int closed = fake::IndexOf("close-request");
    const int firstSearch = fake::IndexOf("search-open");
    ASSERT_GE(located, 0);
    ASSERT_GE(read, 0);
    EXPECT_LT(located, closed);
    EXPECT_LT(read, closed);
    EXPECT_LT(closed, firstSearch);
    EXPECT_THAT(fake::Log("message"), ElementsAre("Uninstaller|Trovamix has been successfully uninstall!"));
    EXPECT_EQ(fake::Events().back().op, "message");
}

TEST_F(UninstallAction, RemovalIsGivenTheDataFolderWithTrailingSeparator) {
    for (const std::string& appData : {kAppData, std::string("C:\\Data\\"), std::string("\\\\server\\share\\Ann")}) {
        fake::Reset();
        BuildMainWindow(Form1, nullptr);
        Catalog(appData);
        fake::MakeFile(appData + "\\Trovamix\\x.txt");
        ClickUninstall();
        const std::string dataFolder = appData + "\\Trovamix\\";
        EXPECT_EQ(fake::Log("search-open").at(0), dataFolder + "\\*.*");
        EXPECT_EQ(fake::Log("rmdir").back(), dataFolder);
        EXPECT_FALSE(fake::Exists(dataFolder)) << appData;
        EXPECT_THAT(fake::Log("message"), ElementsAre("Uninstaller|" + std::string(kSuccessText)));
    }
}

TEST_F(UninstallAction, ADataFolderThatIsALinkLosesOnlyTheLink) {
    Catalog(kAppData);
    fake::MakeFile("C:\\Users\\Ann\\Documents\\thesis.doc");
    fake::MakeFolderLink(kAppData + "\\Trovamix", "C:\\Users\\Ann");
    ClickUninstall();

    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_TRUE(fake::IsFile("C:\\Users\\Ann\\Documents\\thesis.doc"));
    EXPECT_THAT(fake::Log("search-open"), IsEmpty());
    EXPECT_THAT(fake::Log("delete"), IsEmpty());
    EXPECT_THAT(fake::Log("rmdir"), ElementsAre(kDataFolder));
    EXPECT_THAT(fake::Log("message"), ElementsAre("Uninstaller|" + std::string(kSuccessText)));
}

TEST_F(UninstallAction, NoFolderToRemoveStillReportsSuccess) {
    Catalog(kAppData);
    ClickUninstall();
    ClickUninstall();
    EXPECT_THAT(fake::Log("message"), ElementsAre("Uninstaller|" + std::string(kSuccessText),
                                                  "Uninstaller|" + std::string(kSuccessText)));
    EXPECT_THAT(fake::Log("close-request"), IsEmpty());
}

TEST_F(UninstallAction, WhatStaysIsReportedWithTheFolder) {
    for (const bool readOnly : {true, false}) {
        fake::Reset();
        BuildMainWindow(Form1, nullptr);
        Catalog(kAppData);
        fake::MakeFile(kAppData + "\\Trovamix\\gone.txt");
        if (readOnly)
            fake::MakeFile(kAppData + "\\Trovamix\\sub\\locked.txt", "", platform::faReadOnly);
        else
            fake::MakeFile(kAppData + "\\Trovamix\\v1.0\\kept.txt");
        ClickUninstall();
        EXPECT_FALSE(fake::Exists(kAppData + "\\Trovamix\\gone.txt"));
        ASSERT_EQ(fake::Messages().size(), 1u);
        EXPECT_EQ(fake::Messages()[0].caption, "Uninstaller");
        EXPECT_EQ(fake::Messages()[0].text, IncompleteUninstallText(kDataFolder));
        EXPECT_THAT(fake::Messages()[0].text, HasSubstr(kDataFolder));
    }
}

TEST_F(UninstallAction, CaptionSearchedIsTitlePlusSuffix) {
    struct Case {
        std::string settings;
        std::string caption;
    };
    for (const Case& c : {Case{"title=Spring Catalog\r\n", "Spring Catalog - Trovamix"},
                          Case{"[x]\r\nname=Spring\r\n", " - Trovamix"}, Case{"", " - Trovamix"},
                          Case{"title=\r\n", " - Trovamix"}, Case{"title=A\r\ntitle= B \r\n", " B  - Trovamix"}}) {
        fake::Reset();
        BuildMainWindow(Form1, nullptr);
        Catalog(kAppData, c.settings);
        ClickUninstall();
        EXPECT_THAT(fake::Log("find-window"), ElementsAre("TFORM1|" + c.caption)) << c.settings;
    }
}

TEST_F(UninstallAction, OnlyTheFirstMatchingCatalogWindowIsAskedToClose) {
    Catalog(kAppData);
    fake::AddTopWindow("TFORM1", "Autumn Catalog - Trovamix");
    fake::AddTopWindow("TApplication", "Spring Catalog - Trovamix");
    fake::AddTopWindow("TFORM1", " - Trovamix");
    const auto first = fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix");
    fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix");
    ClickUninstall();
    ASSERT_EQ(fake::CloseRequests().size(), 1u);
    EXPECT_EQ(fake::CloseRequests()[0].window, first);
}

TEST_F(UninstallAction, FailureBeforeTheWorkChangesNothing) {
    struct Case {
        const char* label;
        void (*setUp)();
    };
    const Case cases[] = {
        {"no settings file",
         [] {
             fake::SetShellPath(kAppData);
             fake::MakeFolder("C:\\Program\\data");
         }},
        {"no data folder beside the exe",
         [] {
             fake::SetShellPath(kAppData);
             fake::MakeFolder("C:\\Program");
         }},
        {"unreadable settings",
         [] {
             fake::SetShellPath(kAppData);
             fake::MakeFile(kSettings, "title=Spring Catalog\r\n");
             fake::FailReadAfter(3, 23);
         }},
        {"registry value of a wrong type",
         [] {
             fake::SetShellLocation(false);
             fake::SetRegistryValue(platform::RootKey::CurrentUser, kShellFolders, "AppData", 4, "1234");
             fake::MakeFile(kSettings, "title=Spring Catalog\r\n");
         }},
    };
    for (const Case& c : cases) {
        fake::Reset();
        BuildMainWindow(Form1, nullptr);
        c.setUp();
        fake::MakeFile(kAppData + "\\Trovamix\\catalog.db");
        fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix");
        fake::AddTopWindow("TFORM1", " - Trovamix");
        const auto before = fake::Tree("C:\\");
        fake::ClearLog();
        EXPECT_ANY_THROW(fake::Click(Form1->UninstallButton)) << c.label;
        EXPECT_THAT(Changes(), IsEmpty()) << c.label;
        EXPECT_THAT(fake::Log("message"), IsEmpty()) << c.label;
        EXPECT_EQ(fake::Tree("C:\\"), before) << c.label;
    }
}

TEST_F(UninstallAction, SettingsErrorLeavesTheHandlerAsInOutError) {
    fake::SetShellPath(kAppData);
    try {
        ClickUninstall();
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), 3u);
    }
    fake::Reset();
    BuildMainWindow(Form1, nullptr);
    fake::SetShellLocation(false);
    fake::SetRegistryValue(platform::RootKey::CurrentUser, kShellFolders, "AppData", 4, "1234");
    EXPECT_THROW(ClickUninstall(), ERegistryException);
}

TEST_F(UninstallAction, NoUsableDataFolderRemovesNothing) {
    for (const std::string appData : {"", "%APPDATA%", "Trovamix", "\\Windows", "C:relative", "\\\\\\x", "C:"}) {
        fake::Reset();
        BuildMainWindow(Form1, nullptr);
        fake::SetCurrentFolder("C:\\Users\\Ann");
        if (!appData.empty()) fake::SetShellPath(appData);
        fake::MakeFile(kSettings, "title=Spring Catalog\r\n");
        // Whatever such a base could resolve to.
        for (const char* folder : {"C:\\Trovamix", "C:\\Users\\Ann\\Trovamix", "C:\\Users\\Ann\\%APPDATA%\\Trovamix",
                                          "C:\\Users\\Ann\\Trovamix\\Trovamix", "C:\\Windows\\Trovamix",
                                          "C:\\Users\\Ann\\relative\\Trovamix"})
            fake::MakeFile(std::string(folder) + "\\x.txt");
        fake::AddTopWindow("TFORM1", "Spring Catalog - Trovamix");
        const auto before = fake::Tree("C:\\");
        ClickUninstall();
        EXPECT_THAT(Changes(), IsEmpty()) << appData;
        EXPECT_EQ(fake::Tree("C:\\"), before) << appData;
        EXPECT_THAT(fake::Log("message"), ElementsAre("Uninstaller|" + std::string(kNoDataFolderText))) << appData;
    }
}

TEST_F(UninstallAction, WorksOnABareFormToo) {
    fake::Reset();
    Catalog(kAppData);
    fake::MakeFile(kAppData + "\\Trovamix\\x.txt");
    MainForm form;
    form.OnUninstallClick(nullptr);
    EXPECT_FALSE(fake::Exists(kDataFolder));
    EXPECT_THAT(fake::Messages(), ::testing::SizeIs(1));
    EXPECT_EQ(fake::Messages()[0].text, kSuccessText);
}

}  // namespace
