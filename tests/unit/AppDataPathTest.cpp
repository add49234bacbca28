// Finding the user's application-data folder: shell, then HKCU, then HKLM.
#include "AppDataPath.h"

#include "FakeTest.h"
#include "common/Exceptions.h"
#include "platform/Registry.h"

#include <functional>

namespace {

using ::testing::ElementsAre;
using platform::RootKey;

// Serves both to seed the fake registry and, in RootsOpened, to check what was opened, so a lookup
// in any other key fails the test.
const char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const RootKey HKCU = RootKey::CurrentUser;
const RootKey HKLM = RootKey::LocalMachine;

class AppDataPath : public FakeTest {
protected:
    // The result goes in already holding "<old>". A lookup that finds nothing but leaves its
    // argument alone would hand that text back, so an expected "" also proves that the old content
    // was cleared.
    static std::string AppData(const std::string& initial = "<old>") {
        std::string result = initial;
        GetAppDataFolder(fake::ApplicationHandle(), result);
        return result;
    }
    // The roots under which the key was opened, or its opening tried.
    static std::vector<std::string> RootsOpened() {
        std::vector<std::string> roots;
        // An entry is a four-letter root, one separating character and the key: characters 0 to 3
        // give "HKCU" or "HKLM", and the key starts at 5. Missing and denied keys are logged too,
        // which is why tables list HKCU even where it gave nothing.
        for (const std::string& opened : fake::Log("reg-open")) {
            EXPECT_EQ(opened.substr(5), kKey);
            roots.push_back(opened.substr(0, 4));
        }
        return roots;
    }
    // Holds for the derived fixtures as well, so the cases that leave GetAppDataFolder by an
    // exception must also have closed their key. The count is taken before the base class tears
    // down.
    void TearDown() override {
        EXPECT_EQ(fake::OpenRegistryKeys(), 0) << "a registry key was left open";
        FakeTest::TearDown();
    }
};

// ---- The shell ------------------------------------------------------------------

TEST_F(AppDataPath, ShellPathWinsAndRegistryIsNotRead) {
    fake::SetShellAppData("C:\\Users\\Ann\\AppData\\Roaming");
    // Differs from the shell's path, so the result shows which source was used.
    fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\FromRegistry");
    EXPECT_EQ(AppData(), "C:\\Users\\Ann\\AppData\\Roaming");
    EXPECT_TRUE(RootsOpened().empty());
    // ElementsAre with one element also demands that the shell was asked exactly once.
    EXPECT_THAT(fake::ShellOwners(), ElementsAre(fake::ApplicationHandle()));
}

struct PathCase {
    const char* label;
    std::string path;
};

// FakeTest already brings in the gtest base class, so only the parameter interface is added;
// TestWithParam would inherit that base a second time.
class ShellPath : public AppDataPath, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ShellPath, IsGivenUnchanged) {
    fake::SetShellAppData(GetParam().path);
    EXPECT_EQ(AppData(), GetParam().path);
}

// The shell's text is neither trimmed nor expanded: "%APPDATA%" stays as it is, unlike an
// expandable registry string. 259 characters plus the ending null fill a MAX_PATH buffer of 260.
// The bytes ED A0 80 encode U+D800 alone, which strict UTF-8 forbids, so a strict conversion on
// the way would change or refuse them.
INSTANTIATE_TEST_SUITE_P(Cases, ShellPath,
                         ::testing::Values(PathCase{"trailing separator", "C:\\Data\\"},
                                           PathCase{"unc", "\\\\server\\share\\Ann"},
                                           PathCase{"unexpanded variable", "%APPDATA%"},
                                           PathCase{"259 characters", std::string(259, 'p')},
                                           PathCase{"cyrillic user", "C:\\users\\Дмитрий\\AppData\\Roaming"},
                                           PathCase{"lone surrogate", "C:\\users\\\xED\xA0\x80x"}),
                         LabelName());

// No shell folder is set here, and that alone makes the fake shell give nothing. It must still
// have been asked, once, before the registry.
TEST_F(AppDataPath, ShellGivingNothingLeadsToTheRegistry) {
    fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\FromRegistry");
    EXPECT_EQ(AppData(), "C:\\FromRegistry");
    EXPECT_EQ(fake::ShellOwners().size(), 1u);
}

TEST_F(AppDataPath, GetShellFolderClearsTheResultFirst) {
    std::string result = "<old>";
    GetShellFolder(fake::ApplicationHandle(), kCsidlAppData, result);
    EXPECT_EQ(result, "");
}

TEST_F(AppDataPath, GetShellFolderAsksTheShellForTheApplicationDataFolderOnly) {
    fake::SetShellAppData("C:\\Roaming");
    std::string result = "<old>";
    // The shell has a path to give, so the empty text for 5 comes from the number asked for. The
    // owners' list stays empty, and the same variable is then filled by 26.
    GetShellFolder(fake::ApplicationHandle(), 5, result);
    EXPECT_EQ(result, "");
    EXPECT_TRUE(fake::ShellOwners().empty());
    GetShellFolder(fake::ApplicationHandle(), 26, result);
    EXPECT_EQ(result, "C:\\Roaming");
}

// ---- The registry -------------------------------------------------------------

struct RegistryCase {
    const char* label;
    // Run from the test body, since the table is built before any fixture exists and a direct call
    // there would not belong to the case's own fake.
    std::function<void()> setUp;
    std::string expected;
    // In order of trying. {"HKCU"} alone means that the machine-wide key was not even opened.
    std::vector<std::string> rootsOpened;
};

class RegistryFallback : public AppDataPath, public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(RegistryFallback, GivesTheFirstNonEmptySource) {
    GetParam().setUp();
    EXPECT_EQ(AppData(), GetParam().expected);
    EXPECT_EQ(RootsOpened(), GetParam().rootsOpened);
}

// Empty text, a missing or denied key and a missing value all pass the search on to HKLM without
// an error. Labels must stay distinct once LabelName has joined their words, as gtest refuses
// duplicate names: "per-user key missing" becomes PerUserKeyMissing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFallback,
    ::testing::Values(
        RegistryCase{"per-user string",
                     [] {
                         fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\U");
                         fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M");
                     },
                     "C:\\U", {"HKCU"}},
        RegistryCase{"per-user empty text",
                     [] {
                         fake::SetRegistryString(HKCU, kKey, "AppData", "");
                         fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M");
                     },
                     "C:\\M", {"HKCU", "HKLM"}},
        RegistryCase{"per-user key missing",
                     [] { fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M"); }, "C:\\M", {"HKCU", "HKLM"}},
        RegistryCase{"per-user key denied",
                     [] {
                         fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\U");
                         // The value is there but its key cannot be opened, so "C:\\U" must not
                         // appear in the result.
                         fake::DenyRegistryKey(HKCU, kKey);
                         fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M");
                     },
                     "C:\\M", {"HKCU", "HKLM"}},
        RegistryCase{"per-user value missing",
                     [] {
                         // The key opens but holds only another value, which sets this case apart
                         // from a missing key.
                         fake::SetRegistryString(HKCU, kKey, "Desktop", "C:\\D");
                         fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M");
                     },
                     "C:\\M", {"HKCU", "HKLM"}},
        RegistryCase{"neither", [] { fake::AddRegistryKey(HKLM, kKey); }, "", {"HKCU", "HKLM"}},
        RegistryCase{"plain string keeps its signs",
                     [] {
                         // The variable is defined so that a wrong expansion would show, as
                         // C:\Users\Ann\x.
                         fake::SetVariable("USERPROFILE", "C:\\Users\\Ann");
                         fake::SetRegistryString(HKCU, kKey, "AppData", "%USERPROFILE%\\x");
                     },
                     "%USERPROFILE%\\x", {"HKCU"}},
        // Only expanded does it name the user's folder.
        RegistryCase{"expandable string expanded",
                     [] {
                         fake::SetVariable("USERPROFILE", "C:\\Users\\Дмитрий");
                         // The last argument marks the string as expandable; without it the signs
                         // would be kept, as in the case above.
                         fake::SetRegistryString(HKCU, kKey, "AppData", "%USERPROFILE%\\AppData\\Roaming", true);
                     },
                     "C:\\Users\\Дмитрий\\AppData\\Roaming", {"HKCU"}},
        RegistryCase{"expandable string naming an unknown variable",
                     [] { fake::SetRegistryString(HKCU, kKey, "AppData", "%NOSUCHVARIABLE%\\x", true); },
                     "%NOSUCHVARIABLE%\\x", {"HKCU"}},
        RegistryCase{"machine-wide expandable string",
                     [] {
                         fake::SetVariable("SystemDrive", "D:");
                         fake::SetRegistryString(HKLM, kKey, "AppData", "%SystemDrive%\\Data", true);
                     },
                     "D:\\Data", {"HKCU", "HKLM"}},
        RegistryCase{"cyrillic user",
                     [] { fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\users\\Дмитрий\\AppData"); },
                     "C:\\users\\Дмитрий\\AppData", {"HKCU"}},
        RegistryCase{"trailing backslash kept",
                     [] { fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\A\\"); }, "C:\\A\\", {"HKCU"}},
        RegistryCase{"machine-wide string",
                     [] { fake::SetRegistryString(HKLM, kKey, "AppData", "%SystemDrive%\\x"); }, "%SystemDrive%\\x",
                     {"HKCU", "HKLM"}}),
    LabelName());

// Unlike the "neither" case, no key exists under either root.
TEST_F(AppDataPath, NothingAnywhereGivesEmptyTextAndNoError) {
    EXPECT_EQ(AppData(), "");
    EXPECT_EQ(RootsOpened(), (std::vector<std::string>{"HKCU", "HKLM"}));
}

TEST_F(AppDataPath, TheValueIsAskedForByItsNameInTheOpenKey) {
    fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\U");
    AppData();
    // One check that the value exists, then one read as a string, in that order. HKCU answers, so
    // no query for HKLM follows.
    EXPECT_THAT(fake::Log("reg-query"), ElementsAre("AppData (exists)", "AppData (string)"));
}

// ---- The registry object ------------------------------------------------------

// A key opened under one root is closed when the root changes: nothing is
// read from it afterwards, and no key is left open.
TEST_F(AppDataPath, TheRegistryObjectClosesItsKeyWhenItsRootChanges) {
    fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\U");
    fake::AddRegistryKey(HKLM, kKey);
    TRegistry registry;
    registry.SetRootKey(HKCU);
    ASSERT_TRUE(registry.OpenKey(kKey));
    ASSERT_EQ(fake::OpenRegistryKeys(), 1);
    registry.SetRootKey(HKLM);
    EXPECT_EQ(fake::OpenRegistryKeys(), 0);
    EXPECT_FALSE(registry.ValueExists("AppData")) << "no key is open until one is opened under the new root";
}

// ---- Registry errors ---------------------------------------------------------

struct RegistryErrorCase {
    const char* label;
    std::function<void()> setUp;
    std::string message;
    std::vector<std::string> rootsOpened;
};

class RegistryError : public AppDataPath, public ::testing::WithParamInterface<RegistryErrorCase> {};

TEST_P(RegistryError, RaisesClosesTheKeyAndTriesNoFurther) {
    // Seeded before the case's own setup, so that machine-wide cases can put their bad value over
    // it. In the per-user cases it is the bait: going on to HKLM would return "C:\\M" and reach
    // FAIL.
    fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M");
    GetParam().setUp();
    try {
        AppData();
        FAIL() << "no error raised";
    } catch (const ERegistryException& error) {
        // The handler would take a derived class too, so the name is compared as well.
        EXPECT_EQ(error.ClassName(), "ERegistryException");
        EXPECT_EQ(error.Message(), GetParam().message);
    }
    // A value that exists but cannot be used ends the search, where a denied key or a missing
    // value lets it go on.
    EXPECT_EQ(RootsOpened(), GetParam().rootsOpened);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryError,
    ::testing::Values(
        RegistryErrorCase{"not text", [] { fake::SetRegistryNonText(HKCU, kKey, "AppData"); },
                          "Invalid data type for 'AppData'", {"HKCU"}},
        RegistryErrorCase{"unreadable", [] { fake::SetRegistryUnreadable(HKCU, kKey, "AppData"); },
                          "Failed to get data for 'AppData'", {"HKCU"}},
        RegistryErrorCase{"machine-wide not text",
                          [] {
                              // Empty per-user text sends the search on to HKLM, where the value
                              // that is not text raises the error.
                              fake::SetRegistryString(HKCU, kKey, "AppData", "");
                              fake::SetRegistryNonText(HKLM, kKey, "AppData");
                          },
                          "Invalid data type for 'AppData'", {"HKCU", "HKLM"}},
        RegistryErrorCase{"machine-wide unreadable", [] { fake::SetRegistryUnreadable(HKLM, kKey, "AppData"); },
                          "Failed to get data for 'AppData'", {"HKCU", "HKLM"}}),
    LabelName());

}  // namespace
