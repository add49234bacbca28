// Finding the user's application-data folder: shell, then HKCU, then HKLM.
#include "AppDataPath.h"

#include "FakeTest.h"
#include "common/Exceptions.h"

#include <functional>

namespace {

using ::testing::ElementsAre;
using platform::RootKey;

const char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const RootKey HKCU = RootKey::CurrentUser;
const RootKey HKLM = RootKey::LocalMachine;

class AppDataPath : public FakeTest {
protected:
    static std::string AppData(const std::string& initial = "<old>") {
        std::string result = initial;
        GetAppDataFolder(fake::ApplicationHandle(), result);
        return result;
    }
    static std::vector<RootKey> RootsOpened() {
        std::vector<RootKey> roots;
        for (const fake::KeyOpen& open : fake::RegistryOpens()) roots.push_back(open.root);
        return roots;
    }
    void TearDown() override {
        EXPECT_EQ(fake::OpenRegistryKeys(), 0) << "a registry key was left open";
        EXPECT_EQ(fake::BadRegistryCloses(), 0);
        EXPECT_EQ(fake::ShellBadFrees(), 0);
        for (const fake::KeyOpen& open : fake::RegistryOpens()) {
            EXPECT_EQ(open.path, kKey);
            EXPECT_EQ(open.access, 0x20019u);
        }
        FakeTest::TearDown();
    }
};

// ---- The shell ------------------------------------------------------------------

TEST_F(AppDataPath, ShellPathWinsAndRegistryIsNotRead) {
    fake::SetShellPath("C:\\Users\\Ann\\AppData\\Roaming");
    fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\FromRegistry");
    EXPECT_EQ(AppData(), "C:\\Users\\Ann\\AppData\\Roaming");
    EXPECT_TRUE(fake::RegistryOpens().empty());
    EXPECT_THAT(fake::Log("shell-location"), ElementsAre("26"));
    EXPECT_THAT(fake::ShellOwners(), ElementsAre(fake::ApplicationHandle()));
    EXPECT_EQ(fake::ShellListsFreed(), 1);
    EXPECT_LT(fake::IndexOf("shell-path"), fake::IndexOf("shell-free"));
}

struct PathCase {
    const char* label;
    std::string path;
};

class ShellPath : public AppDataPath, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ShellPath, IsGivenUnchanged) {
    fake::SetShellPath(GetParam().path);
    EXPECT_EQ(AppData(), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellPath,
                         ::testing::Values(PathCase{"trailing separator", "C:\\Data\\"},
                                           PathCase{"unc", "\\\\server\\share\\Ann"},
                                           PathCase{"unexpanded variable", "%APPDATA%"},
                                           PathCase{"259 characters", std::string(259, 'p')},
                                           PathCase{"cyrillic user", "C:\\users\\Дмитрий\\AppData\\Roaming"},
                                           PathCase{"lone surrogate", "C:\\users\\\xED\xA0\x80x"}),
                         LabelName());

struct ShellCase {
    const char* label;
    std::function<void()> setUp;
    int listsFreed;
};

class ShellGivesNothing : public AppDataPath, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ShellGivesNothing, RegistryIsTriedAndTheListFreed) {
    GetParam().setUp();
    fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\FromRegistry");
    EXPECT_EQ(AppData(), "C:\\FromRegistry");
    EXPECT_EQ(fake::ShellListsFreed(), GetParam().listsFreed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellGivesNothing,
    ::testing::Values(ShellCase{"no location", [] { fake::SetShellLocation(false); }, 0},
                      ShellCase{"no path", [] { fake::SetShellPathFails(); }, 1},
                      ShellCase{"empty path", [] { fake::SetShellPath(""); }, 1},
                      ShellCase{"no zero in the buffer",
                                [] { fake::SetShellPathBuffer(std::string(260, 'z')); }, 1},
                      ShellCase{"no allocator",
                                [] {
                                    fake::SetShellPathFails();
                                    fake::SetShellAllocator(false);
                                },
                                0}),
    LabelName());

TEST_F(AppDataPath, NoAllocatorStillGivesThePath) {
    fake::SetShellPath("C:\\Roaming");
    fake::SetShellAllocator(false);
    EXPECT_EQ(AppData(), "C:\\Roaming");
    EXPECT_EQ(fake::ShellListsFreed(), 0);
}

TEST_F(AppDataPath, ShellBufferIsCutAtItsFirstZero) {
    fake::SetShellPathBuffer(std::string("C:\\Roaming\0junk", 15));
    EXPECT_EQ(AppData(), "C:\\Roaming");
}

TEST_F(AppDataPath, ShellBufferFilledToItsLastCharacterStillEndsInAZero) {
    fake::SetShellPathBuffer(std::string(259, 'z') + std::string(1, '\0'));
    EXPECT_EQ(AppData(), std::string(259, 'z'));
}

TEST_F(AppDataPath, GetShellFolderClearsTheResultFirst) {
    std::string result = "<old>";
    GetShellFolder(fake::ApplicationHandle(), platform::kCsidlAppData, result);
    EXPECT_EQ(result, "");
}

// ---- The registry -------------------------------------------------------------

struct RegistryCase {
    const char* label;
    std::function<void()> setUp;
    std::string expected;
    std::vector<RootKey> rootsOpened;
};

class RegistryFallback : public AppDataPath, public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(RegistryFallback, GivesTheFirstNonEmptySource) {
    fake::SetShellLocation(false);
    GetParam().setUp();
    EXPECT_EQ(AppData(), GetParam().expected);
    EXPECT_EQ(RootsOpened(), GetParam().rootsOpened);
}

const std::string kNul(1, '\0');
const std::string kZero(2, '\0');  // one UTF-16 zero

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFallback,
    ::testing::Values(
        RegistryCase{"per-user string",
                     [] {
                         fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\U");
                         fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M");
                     },
                     "C:\\U", {HKCU}},
        RegistryCase{"name compared without case",
                     [] { fake::SetRegistryString(HKCU, kKey, "APPDATA", "C:\\U"); }, "C:\\U", {HKCU}},
        RegistryCase{"per-user empty text",
                     [] {
                         fake::SetRegistryString(HKCU, kKey, "AppData", "");
                         fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M");
                     },
                     "C:\\M", {HKCU, HKLM}},
        RegistryCase{"per-user zero size",
                     [] {
                         fake::SetRegistryValue(HKCU, kKey, "AppData", platform::kRegSz, "");
                         fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M");
                     },
                     "C:\\M", {HKCU, HKLM}},
        RegistryCase{"per-user key missing",
                     [] { fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M"); }, "C:\\M", {HKCU, HKLM}},
        RegistryCase{"per-user key denied",
                     [] {
                         fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\U");
                         fake::DenyRegistryKey(HKCU, kKey);
                         fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M");
                     },
                     "C:\\M", {HKCU, HKLM}},
        RegistryCase{"per-user value missing",
                     [] {
                         fake::SetRegistryString(HKCU, kKey, "Desktop", "C:\\D");
                         fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M");
                     },
                     "C:\\M", {HKCU, HKLM}},
        RegistryCase{"neither", [] { fake::AddRegistryKey(HKLM, kKey); }, "", {HKCU, HKLM}},
        RegistryCase{"expandable string kept unexpanded",
                     [] {
                         fake::SetRegistryString(HKCU, kKey, "AppData", "%USERPROFILE%\\x", platform::kRegExpandSz);
                     },
                     "%USERPROFILE%\\x", {HKCU}},
        RegistryCase{"zero inside",
                     [] {
                         fake::SetRegistryValue(HKCU, kKey, "AppData", platform::kRegSz,
                                                Utf16Bytes(u"C:\\A") + kZero + Utf16Bytes(u"junk") + kZero);
                     },
                     "C:\\A", {HKCU}},
        RegistryCase{"no terminating zero",
                     [] { fake::SetRegistryValue(HKCU, kKey, "AppData", platform::kRegSz, Utf16Bytes(u"C:\\NoZero")); },
                     "C:\\NoZero", {HKCU}},
        RegistryCase{"odd last byte dropped",
                     [] {
                         fake::SetRegistryValue(HKCU, kKey, "AppData", platform::kRegSz, Utf16Bytes(u"C:\\Odd") + "x");
                     },
                     "C:\\Odd", {HKCU}},
        RegistryCase{"cyrillic user",
                     [] { fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\users\\Дмитрий\\AppData"); },
                     "C:\\users\\Дмитрий\\AppData", {HKCU}},
        RegistryCase{"trailing backslash kept",
                     [] { fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\A\\"); }, "C:\\A\\", {HKCU}},
        RegistryCase{"starts with a zero",
                     [] {
                         fake::SetRegistryValue(HKCU, kKey, "AppData", platform::kRegSz,
                                                kZero + Utf16Bytes(u"C:\\Hidden"));
                         fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M");
                     },
                     "C:\\M", {HKCU, HKLM}},
        RegistryCase{"machine-wide expandable string",
                     [] { fake::SetRegistryString(HKLM, kKey, "AppData", "%SystemDrive%\\x", platform::kRegExpandSz); },
                     "%SystemDrive%\\x", {HKCU, HKLM}}),
    LabelName());

TEST_F(AppDataPath, NothingAnywhereGivesEmptyTextAndNoError) {
    EXPECT_EQ(AppData(), "");
    EXPECT_EQ(RootsOpened(), (std::vector<RootKey>{HKCU, HKLM}));
}

TEST_F(AppDataPath, OverstatedSizeReadsNoFurtherThanTheBuffer) {
    fake::SetShellLocation(false);
    fake::SetRegistryValue(HKCU, kKey, "AppData", platform::kRegSz, Utf16Bytes(u"C:\\NoZero"));
    fake::OverstateReadSize(64);
    EXPECT_EQ(AppData(), "C:\\NoZero");
}

// ---- Registry errors ---------------------------------------------------------

struct RegistryErrorCase {
    const char* label;
    std::function<void()> setUp;
    std::string message;
    std::vector<RootKey> rootsOpened;
};

class RegistryError : public AppDataPath, public ::testing::WithParamInterface<RegistryErrorCase> {};

TEST_P(RegistryError, RaisesClosesTheKeyAndTriesNoFurther) {
    fake::SetShellPathFails();
    fake::SetRegistryString(HKLM, kKey, "AppData", "C:\\M");
    GetParam().setUp();
    try {
        AppData();
        FAIL() << "no error raised";
    } catch (const ERegistryException& error) {
        EXPECT_EQ(error.ClassName(), "ERegistryException");
        EXPECT_EQ(error.Message(), GetParam().message);
    }
    EXPECT_EQ(RootsOpened(), GetParam().rootsOpened);
    EXPECT_EQ(fake::ShellListsFreed(), 1);
}

const char kInvalidType[] = "Invalid data type for 'AppData'";
const char kNoData[] = "Failed to get data for 'AppData'";

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryError,
    ::testing::Values(
        RegistryErrorCase{"number", [] { fake::SetRegistryValue(HKCU, kKey, "AppData", 4, "\x01\x02\x03\x04"); },
                          kInvalidType, {HKCU}},
        RegistryErrorCase{"binary", [] { fake::SetRegistryValue(HKCU, kKey, "AppData", 3, "C:\\X"); },
                          kInvalidType, {HKCU}},
        RegistryErrorCase{"multi-string",
                          [] { fake::SetRegistryValue(HKCU, kKey, "AppData", 7, "C:\\X" + kNul + kNul); },
                          kInvalidType, {HKCU}},
        RegistryErrorCase{"no type", [] { fake::SetRegistryValue(HKCU, kKey, "AppData", 0, "C:\\X"); },
                          kInvalidType, {HKCU}},
        RegistryErrorCase{"removed before the read",
                          [] {
                              fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\U");
                              fake::RemoveValueBeforeRead(HKCU, kKey, "AppData");
                          },
                          kNoData, {HKCU}},
        RegistryErrorCase{"grown before the read",
                          [] {
                              fake::SetRegistryString(HKCU, kKey, "AppData", "C:\\U");
                              fake::GrowValueBeforeRead(HKCU, kKey, "AppData", 10);
                          },
                          kNoData, {HKCU}},
        RegistryErrorCase{"machine-wide number",
                          [] { fake::SetRegistryValue(HKLM, kKey, "AppData", 4, "\x01\x00\x00\x00"); },
                          kInvalidType, {HKCU, HKLM}}),
    LabelName());

}  // namespace
