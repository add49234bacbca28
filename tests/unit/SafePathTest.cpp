// The base the removal may work under, and the bases it must refuse.
#include "SafePath.h"
#include "common/PathShape.h"

#include "FakeTest.h"

namespace {

// One row for SafeBaseFolder. An empty base means refusal, so the Built and the Refused rows share
// this type and one test body; a row cannot expect an accepted empty base.
struct BaseCase {
    const char* label;
    std::string path;
    std::string base;  // empty: refused
};

class SafeBase : public ::testing::TestWithParam<BaseCase> {};

TEST_P(SafeBase, IsNormalisedOrRefused) {
    // The marker is text that no row expects, so a call that returns true without writing its
    // result fails the comparison below.
    std::string result = "<untouched>";
    const bool built = SafeBaseFolder(GetParam().path, result);
    EXPECT_EQ(built, !GetParam().base.empty());
    // After a refusal the text left in result is not looked at, so these rows fix nothing about
    // it.
    if (built) {
        EXPECT_EQ(result, GetParam().base);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Built, SafeBase,
    ::testing::Values(
        BaseCase{"drive", "C:\\Users\\Ann\\AppData", "C:\\Users\\Ann\\AppData"},
        BaseCase{"trailing separator dropped", "C:\\Users\\Ann\\", "C:\\Users\\Ann"},
        BaseCase{"drive root keeps its separator", "d:\\", "d:\\"},
        BaseCase{"forward slashes", "C:/Users/Ann", "C:\\Users\\Ann"},
        BaseCase{"doubled separators", "C:\\\\Users\\\\\\Ann", "C:\\Users\\Ann"},
        BaseCase{"dot parts", "C:\\Users\\.\\Ann\\.", "C:\\Users\\Ann"},
        BaseCase{"dot dot climbs", "C:\\Users\\Bob\\..\\Ann", "C:\\Users\\Ann"},
        BaseCase{"dot dot to the root", "C:\\Users\\..", "C:\\"},
        BaseCase{"unc", "\\\\server\\share\\Ann", "\\\\server\\share\\Ann"},
        BaseCase{"unc share alone", "\\\\server\\share\\", "\\\\server\\share"},
        BaseCase{"unc dot dot stays inside the share", "\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
        BaseCase{"already long", "\\\\?\\C:\\Users\\Ann", "C:\\Users\\Ann"},
        BaseCase{"already long unc", "\\\\?\\UNC\\server\\share\\x", "\\\\server\\share\\x"},
        BaseCase{"full stop inside a name", "C:\\Users\\Ann.Smith\\v1.2", "C:\\Users\\Ann.Smith\\v1.2"},
        BaseCase{"names outside any code page", "C:\\users\\Дмитрий\\日本", "C:\\users\\Дмитрий\\日本"},
        BaseCase{"deeper than 260", "C:\\" + std::string(300, 'x'), "C:\\" + std::string(300, 'x')},
        // Windows 2000 and XP keep every profile there.
        BaseCase{"blanks inside names", "C:\\Documents and Settings\\Ann\\Application Data",
                 "C:\\Documents and Settings\\Ann\\Application Data"},
        // The ends of the drive letters; Z: is Wine's own drive.
        BaseCase{"drive A", "A:\\Data", "A:\\Data"}, BaseCase{"drive Z", "Z:\\home\\ann", "Z:\\home\\ann"},
        BaseCase{"lower case drive a", "a:\\Data", "a:\\Data"}, BaseCase{"lower case drive z", "z:\\Data", "z:\\Data"},
        BaseCase{"already long with a trailing separator", "\\\\?\\C:\\Users\\Ann\\", "C:\\Users\\Ann"},
        BaseCase{"one letter server", "\\\\s\\home\\Ann\\AppData", "\\\\s\\home\\Ann\\AppData"},
        BaseCase{"server beginning with a full stop", "\\\\.host\\share\\Ann", "\\\\.host\\share\\Ann"},
        // A name that begins with a full stop is a name: it climbs nowhere.
        BaseCase{"name beginning with a full stop", "C:\\Users\\.x\\AppData", "C:\\Users\\.x\\AppData"},
        BaseCase{"already long, name beginning with a full stop", "\\\\?\\C:\\Users\\.x\\AppData",
                 "C:\\Users\\.x\\AppData"}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Refused, SafeBase,
    ::testing::Values(BaseCase{"empty", "", ""}, BaseCase{"relative", "Users\\Ann", ""},
                      BaseCase{"rooted without a drive", "\\Users\\Ann", ""},
                      BaseCase{"drive relative", "C:Users", ""}, BaseCase{"drive alone", "C:", ""},
                      BaseCase{"unexpanded variable", "%APPDATA%\\x", ""},
                      BaseCase{"dot dot above the root", "C:\\..\\Windows", ""},
                      BaseCase{"dot dot above the share", "\\\\server\\share\\..\\other", ""},
                      BaseCase{"unc without share", "\\\\server", ""},
                      BaseCase{"unc without server", "\\\\\\share", ""},
                      BaseCase{"device namespace", "\\\\.\\C:\\x", ""},
                      BaseCase{"long form of a device", "\\\\?\\GLOBALROOT\\x", ""},
                      BaseCase{"trailing full stop", "C:\\Users\\Ann.\\x", ""},
                      BaseCase{"trailing blank", "C:\\Users\\Ann \\x", ""},
                      BaseCase{"wildcard", "C:\\Users\\*", ""}, BaseCase{"stream colon", "C:\\Users\\a:b", ""},
                      BaseCase{"control character", "C:\\Users\\a\tb", ""},
                      BaseCase{"long form with dot part", "\\\\?\\C:\\Users\\.\\Ann", ""},
                      BaseCase{"long form with slash", "\\\\?\\C:\\Users/Ann", ""},
                      BaseCase{"long form with doubled separator", "\\\\?\\C:\\Users\\\\Ann", ""},
                      // Read as "C:\", the removal would aim at C:\Trovamix.
                      BaseCase{"long form with a slash after the drive", "\\\\?\\C:/", ""},
                      BaseCase{"long form with a slash after the drive, then a name", "\\\\?\\C:/Users", ""},
                      BaseCase{"a digit for a drive", "1:\\Data", ""},
                      // The characters on each side of the letters.
                      BaseCase{"at sign for a drive", "@:\\Data", ""}, BaseCase{"bracket for a drive", "[:\\Data", ""},
                      BaseCase{"backquote for a drive", "`:\\Data", ""}, BaseCase{"brace for a drive", "{:\\Data", ""},
                      // The system would read it as "A", another folder.
                      BaseCase{"two letter name ending in a full stop", "C:\\Users\\A.\\AppData", ""},
                      BaseCase{"last control character", "C:\\Users\\a\x1F" "b", ""}),
    LabelName());

// The one reading of a path's root, which the base rule, the walk and the
// Windows layer share.
struct ShapeCase {
    const char* label;
    std::string path;
    // Whether '/' counts as a separator for Read: C:/Data has a drive root with true, and no root
    // with false.
    bool slashes;
    pathshape::Root root;
    std::size_t partsAt;
    std::string trimmed;  // without its trailing separators
};

class PathShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PathShape, IsReadOnce) {
    const ShapeCase& c = GetParam();
    const pathshape::Shape shape = pathshape::Read(c.path, c.slashes);
    EXPECT_EQ(shape.root, c.root);
    EXPECT_EQ(shape.partsAt, c.partsAt);
    EXPECT_EQ(pathshape::WithoutTrailingSeparators(c.path), c.trimmed);
}

using pathshape::Root;

INSTANTIATE_TEST_SUITE_P(
    Cases, PathShape,
    ::testing::Values(ShapeCase{"drive", "C:\\Data\\", false, Root::Drive, 3, "C:\\Data"},
                      ShapeCase{"drive root", "d:\\\\", false, Root::Drive, 3, "d:\\"},
                      ShapeCase{"drive with a slash", "C:/Data", true, Root::Drive, 3, "C:/Data"},
                      ShapeCase{"a slash where only backslashes count", "C:/Data", false, Root::None, 2, "C:/Data"},
                      ShapeCase{"share", "\\\\server\\share\\", false, Root::Share, 2, "\\\\server\\share"},
                      ShapeCase{"share with slashes", "//server/share", true, Root::Share, 2, "//server/share"},
                      ShapeCase{"long drive", "\\\\?\\C:\\", false, Root::LongDrive, 7, "\\\\?\\C:\\"},
                      ShapeCase{"long share", "\\\\?\\UNC\\server\\share", false, Root::LongShare, 8,
                                "\\\\?\\UNC\\server\\share"},
                      ShapeCase{"long device", "\\\\?\\GLOBALROOT\\x", false, Root::Device, 4,
                                "\\\\?\\GLOBALROOT\\x"},
                      ShapeCase{"device", "\\\\.\\C:\\x", false, Root::Device, 4, "\\\\.\\C:\\x"},
                      ShapeCase{"device with slashes", "//./C:/x", true, Root::Device, 4, "//./C:/x"},
                      ShapeCase{"three separators", "\\\\\\x", false, Root::None, 0, "\\\\\\x"},
                      ShapeCase{"rooted without a drive", "\\x\\", false, Root::None, 1, "\\x"},
                      ShapeCase{"drive relative", "C:x", false, Root::None, 2, "C:x"},
                      ShapeCase{"relative", "x\\y\\", false, Root::None, 0, "x\\y"},
                      ShapeCase{"a lone separator", "\\", false, Root::None, 1, "\\"},
                      ShapeCase{"empty", "", false, Root::None, 0, ""},
                      // The long form is read with '\' alone, whatever a person's path allows.
                      ShapeCase{"long form with a slash after the drive", "\\\\?\\C:/x", true, Root::Device, 4,
                                "\\\\?\\C:/x"},
                      ShapeCase{"one letter server", "\\\\s\\home", false, Root::Share, 2, "\\\\s\\home"},
                      ShapeCase{"server beginning with a full stop", "\\\\.host\\share", true, Root::Share, 2,
                                "\\\\.host\\share"},
                      ShapeCase{"a digit for a drive", "1:\\x", false, Root::None, 0, "1:\\x"},
                      ShapeCase{"lower case drive z", "z:\\", false, Root::Drive, 3, "z:\\"}),
    LabelName());

TEST(JoinPath, AddsExactlyOneSeparator) {
    EXPECT_EQ(pathshape::Join("C:\\a", "b"), "C:\\a\\b");
    EXPECT_EQ(pathshape::Join("C:\\", "b"), "C:\\b");
}

}  // namespace
