// The long form the removal is given, and the bases it must refuse.
#include "LongPath.h"

#include "FakeTest.h"

namespace {

struct LongCase {
    const char* label;
    std::string path;
    std::string longForm;  // empty: refused
};

// One test serves both lists: a case with an empty longForm expects a refusal, and any other
// expects that exact text.
class LongForm : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongForm, IsBuiltOrRefused) {
    std::string result = "<untouched>";
    const bool built = ToLongPath(GetParam().path, result);
    EXPECT_EQ(built, !GetParam().longForm.empty());
    // The result is compared only after success; on a refusal just the returned false is checked.
    if (built) {
        EXPECT_EQ(result, GetParam().longForm);
    }
}

// The path is tidied before the prefix goes on, as Windows takes the long form literally:
// "C:\Users\Bob\..\Ann" loses "Bob" and the dots. A trailing separator is dropped except on a
// drive root, where it is what names the root folder. For a share the two leading backslashes give
// way to "UNC\". Letter case is kept, and a path already long and tidy comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Built, LongForm,
    ::testing::Values(
        LongCase{"drive", "C:\\Users\\Ann\\AppData", "\\\\?\\C:\\Users\\Ann\\AppData"},
        LongCase{"trailing separator dropped", "C:\\Users\\Ann\\", "\\\\?\\C:\\Users\\Ann"},
        LongCase{"drive root keeps its separator", "d:\\", "\\\\?\\d:\\"},
        LongCase{"forward slashes", "C:/Users/Ann", "\\\\?\\C:\\Users\\Ann"},
        LongCase{"doubled separators", "C:\\\\Users\\\\\\Ann", "\\\\?\\C:\\Users\\Ann"},
        LongCase{"dot parts", "C:\\Users\\.\\Ann\\.", "\\\\?\\C:\\Users\\Ann"},
        LongCase{"dot dot climbs", "C:\\Users\\Bob\\..\\Ann", "\\\\?\\C:\\Users\\Ann"},
        LongCase{"dot dot to the root", "C:\\Users\\..", "\\\\?\\C:\\"},
        LongCase{"unc", "\\\\server\\share\\Ann", "\\\\?\\UNC\\server\\share\\Ann"},
        LongCase{"unc share alone", "\\\\server\\share\\", "\\\\?\\UNC\\server\\share"},
        LongCase{"unc dot dot stays inside the share", "\\\\server\\share\\a\\..\\b", "\\\\?\\UNC\\server\\share\\b"},
        LongCase{"already long", "\\\\?\\C:\\Users\\Ann", "\\\\?\\C:\\Users\\Ann"},
        LongCase{"already long unc", "\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share\\x"},
        LongCase{"full stop inside a name", "C:\\Users\\Ann.Smith\\v1.2", "\\\\?\\C:\\Users\\Ann.Smith\\v1.2"},
        LongCase{"names outside any code page", "C:\\users\\Дмитрий\\日本", "\\\\?\\C:\\users\\Дмитрий\\日本"},
        LongCase{"deeper than 260", "C:\\" + std::string(300, 'x'), "\\\\?\\C:\\" + std::string(300, 'x')}),
    LabelName());

// Paths that depend on a current folder or drive are refused rather than completed, and ".." above
// the root or the share is refused rather than ignored. Windows strips a full stop or blank at the
// end of a name in the usual form but not in the long one, so the two could name different
// folders. Long input is not tidied: a dot part, slash or doubled separator refuses it.
INSTANTIATE_TEST_SUITE_P(
    Refused, LongForm,
    ::testing::Values(LongCase{"empty", "", ""}, LongCase{"relative", "Users\\Ann", ""},
                      LongCase{"rooted without a drive", "\\Users\\Ann", ""},
                      LongCase{"drive relative", "C:Users", ""}, LongCase{"drive alone", "C:", ""},
                      LongCase{"unexpanded variable", "%APPDATA%\\x", ""},
                      LongCase{"dot dot above the root", "C:\\..\\Windows", ""},
                      LongCase{"dot dot above the share", "\\\\server\\share\\..\\other", ""},
                      LongCase{"unc without share", "\\\\server", ""},
                      LongCase{"unc without server", "\\\\\\share", ""},
                      LongCase{"device namespace", "\\\\.\\C:\\x", ""},
                      LongCase{"long form of a device", "\\\\?\\GLOBALROOT\\x", ""},
                      LongCase{"trailing full stop", "C:\\Users\\Ann.\\x", ""},
                      LongCase{"trailing blank", "C:\\Users\\Ann \\x", ""},
                      LongCase{"wildcard", "C:\\Users\\*", ""}, LongCase{"stream colon", "C:\\Users\\a:b", ""},
                      LongCase{"control character", "C:\\Users\\a\tb", ""},
                      LongCase{"long form with dot part", "\\\\?\\C:\\Users\\.\\Ann", ""},
                      LongCase{"long form with slash", "\\\\?\\C:\\Users/Ann", ""},
                      LongCase{"long form with doubled separator", "\\\\?\\C:\\Users\\\\Ann", ""}),
    LabelName());

// A drive root already ends in its separator, and a second one would make the long path invalid;
// other folders come without one and need it added.
TEST(JoinPath, AddsExactlyOneSeparator) {
    EXPECT_EQ(JoinPath("\\\\?\\C:\\a", "b"), "\\\\?\\C:\\a\\b");
    EXPECT_EQ(JoinPath("\\\\?\\C:\\", "b"), "\\\\?\\C:\\b");
}

}  // namespace
