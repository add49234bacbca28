// Reading "title" out of data\catalog.ini beside the executable.
#include "FakeTest.h"
#include "TestHeap.h"

#include "SettingsScanner.h"
#include "common/Exceptions.h"

#include <algorithm>

namespace {

// Tests that set no executable path still expect this file to be read, so they rely on the fake's
// default executable lying in C:\Program.
const char kSettings[] = "C:\\Program\\data\\catalog.ini";
// Put into the result before the read, so that "no entry" (text left as it was) can be told from
// "entry with an empty value" (text set to ""). No case may use it as a real value.
const char kUntouched[] = "<caller's text>";

// The tests below share this fixture. FakeTest resets the fake machine before and after each test,
// so a piece size or a failure set in one does not reach the next.
class CatalogSetting : public FakeTest {
protected:
    // The result of reading "title" from a settings file holding these bytes.
    static std::string ReadTitle(const std::string& bytes, const std::string& initial = kUntouched) {
        fake::MakeFile(kSettings, bytes);
        // The argument goes in as well as out: the form is handed the caller's text and must leave
        // it alone when the file has no entry.
        std::string result = initial;
        MainForm form;
        form.ReadCatalogSetting("title", result);
        return result;
    }
};

// ---- Single lines -----------------------------------------------------------

struct LineCase {
    const char* label;
    // Holds no line end, because each of the two tests puts its own surroundings around it.
    std::string line;
    std::string expected;  // kUntouched: no entry
};

// CatalogSetting already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class CatalogLine : public CatalogSetting, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CatalogLine, GivesValueOrNoEntry) {
    EXPECT_EQ(ReadTitle(GetParam().line + "\r\n"), GetParam().expected);
}

// Runs the same cases with the line at the very end of the file. A reader that handles a line only
// on meeting its line end would lose "title=Spring Catalog" here, and "title=" must still give an
// empty value rather than no entry.
TEST_P(CatalogLine, GivesTheSameAsTheLastLineWithoutALineEnd) {
    EXPECT_EQ(ReadTitle("[General]\r\n" + GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CatalogLine,
    ::testing::Values(LineCase{"plain", "title=Spring Catalog", "Spring Catalog"},
                      LineCase{"trailing blanks kept", "title=Spring Catalog   ", "Spring Catalog   "},
                      LineCase{"second equals sign", "title=a=b", "a=b"},
                      LineCase{"empty value", "title=", ""},
                      LineCase{"leading blank in value", "title= x", " x"},
                      LineCase{"letter case", "Title=Spring Catalog", kUntouched},
                      LineCase{"blank before equals", "title =Spring Catalog", kUntouched},
                      LineCase{"blank before key", " title=Spring Catalog", kUntouched},
                      LineCase{"tab before key", "\ttitle=Spring Catalog", kUntouched},
                      LineCase{"another key", "titles=Spring Catalog", kUntouched},
                      LineCase{"key without equals", "title", kUntouched},
                      LineCase{"shorter than key", "titl", kUntouched},
                      LineCase{"key twice", "titletitle=x", kUntouched},
                      LineCase{"section header", "[General]", kUntouched},
                      LineCase{"lone CR dropped", "title=Spring\rCatalog", "SpringCatalog"},
                      LineCase{"lone CR inside the key", "ti\rtle=x", "x"},
                      // Before the line end, and at the file's end (no LF follows).
                      LineCase{"CR at the end of a line", "title=Spring\r", "Spring"},
                      // Only where a line would begin does Ctrl-Z end the file.
                      LineCase{"ctrl z inside a line", "title=A\x1A" "B", "A\x1A" "B"}),
    LabelName());

// ---- Whole files --------------------------------------------------------------

struct FileCase {
    const char* label;
    std::string bytes;
    std::string expected;  // kUntouched: no entry
    // Lets a case start from other text: with "" going in and no entry in the file, "" must come
    // out, not some default.
    std::string initial = kUntouched;
};

class CatalogFile : public CatalogSetting, public ::testing::WithParamInterface<FileCase> {};

// Each entry replaces the one before, whatever section it is in, so the reader cannot stop at the
// first match.
TEST_P(CatalogFile, GivesTheLastEntry) {
    EXPECT_EQ(ReadTitle(GetParam().bytes, GetParam().initial), GetParam().expected);
}

const std::string kLongValue(300, 'v');


// With lines cut at 255 bytes, 249 fillers plus the 6 of "title=" would leave "no" as the rest,
// while 255 fillers would leave "title=no", a false entry. A Ctrl-Z hides all that follows it. A
// byte order mark counts as part of the first line, which spoils a key there but not on the next
// line. The escape in "\x1Atitle" ends at the t, which is no hex digit; a key starting with a to f
// would be swallowed into it.
INSTANTIATE_TEST_SUITE_P(
    Files, CatalogFile,
    ::testing::Values(
        FileCase{"last entry wins", "title=A\r\n[Other]\r\ntitle=B\r\n", "B"},
        FileCase{"last entry wins when empty", "title=A\r\ntitle=\r\nname=C\r\n", ""},
        FileCase{"empty file", "", kUntouched},
        FileCase{"no entry", "[General]\r\nname=x\r\n\r\n", kUntouched},
        FileCase{"no entry keeps empty text", "\r\n", "", ""},
        FileCase{"crlf", "[General]\r\ntitle=Value\r\nx=1\r\n", "Value"},
        FileCase{"lf", "[General]\ntitle=Value\nx=1\n", "Value"},
        FileCase{"no final line end", "[General]\ntitle=Value", "Value"},
        FileCase{"long value", "title=" + kLongValue + "\r\n", kLongValue},
        // A reader that stops a line at 255 bytes would see an entry at its rest.
        FileCase{"filler 249", std::string(249, 'x') + "title=no\r\n", kUntouched},
        FileCase{"filler 255", std::string(255, 'x') + "title=no\r\n", kUntouched},
        FileCase{"filler 256", std::string(256, 'x') + "title=no\r\n", kUntouched},
        FileCase{"value of 255 then a key", "title=" + std::string(255, 'v') + "title=no\r\n",
                 std::string(255, 'v') + "title=no"},
        FileCase{"ctrl z ends the file", "title=A\r\n\x1Atitle=B\r\n", "A"},
        FileCase{"ctrl z after lf", "title=A\n\x1A\ntitle=B\n", "A"},
        FileCase{"ctrl z first", "\x1Atitle=B\r\n", kUntouched},
        FileCase{"byte order mark", "\xEF\xBB\xBFtitle=B\r\n", kUntouched},
        FileCase{"byte order mark then an entry", "\xEF\xBB\xBFtitle=B\r\ntitle=C\r\n", "C"}),
    LabelName());

// ElementsAre with one path asks for exactly one successful read, so a second pass over the file
// to look for a later entry would fail here.
TEST_F(CatalogSetting, TheFileIsReadOnceToItsEnd) {
    ReadTitle("title=A\r\n");
    EXPECT_THAT(fake::Succeeded("read-file"), ::testing::ElementsAre(kSettings));
}

// ---- Delivery in pieces ---------------------------------------------------------

const std::string kPieces =
    "[General]\r\ntitle=First\r\nx=1\rtitle=no\r\ntitle=Spring\rCatalog\r\nname=n\n"
    "title=Last = value \r\n\r\nTitle=no\r\n\x1Atitle=after";

class ChunkSize : public CatalogSetting, public ::testing::WithParamInterface<int> {};

// The text mixes the hard cases: "x=1\rtitle=no" joins into one line of another key,
// "title=Spring\rCatalog" loses its CR, "Title=no" has the wrong letter case and "title=after"
// lies behind the Ctrl-Z. That leaves "title=Last = value " as the last entry, wherever the pieces
// are cut.
TEST_P(ChunkSize, DoesNotChangeTheResult) {
    fake::SetReadPiece(static_cast<std::size_t>(GetParam()));
    EXPECT_EQ(ReadTitle(kPieces), "Last = value ");
}

// Range leaves out its end, so the + 1 makes the whole text in one piece the last size tried.
INSTANTIATE_TEST_SUITE_P(Chunks, ChunkSize, ::testing::Range(0, static_cast<int>(kPieces.size()) + 1));

// The system's reads come in big pieces; put the CR LF pair and a Ctrl-Z on
// the seam between two of them, for the piece sizes a reader might use.
class BufferSeam : public CatalogSetting, public ::testing::WithParamInterface<std::size_t> {};

// The first line takes 9 bytes. For a block of 4096 the filler is 4086 long, which puts the CR at
// index 4095, the last byte of the first piece, and the LF at 4096, the first of the next.
// "title=Big" must still start a line of its own.
TEST_P(BufferSeam, SplitsNoLineEnd) {
    const std::size_t block = GetParam();
    fake::SetReadPiece(block);
    const std::string crSplit = "title=A\r\n" + std::string(block - 9 - 1, 'x') + "\r\ntitle=Big\r\n";
    // Checks the layout first: if the arithmetic above slipped, the read could pass without a line
    // end on the seam.
    ASSERT_EQ(crSplit[block - 1], '\r');
    EXPECT_EQ(ReadTitle(crSplit), "Big");
}

// Here the filler is one byte shorter, so for 4096 the CR LF fills indexes 4094 and 4095 and the
// Ctrl-Z opens the second piece. It must end the file there too, hiding "title=B".
TEST_P(BufferSeam, SplitsNoEndOfFileMark) {
    const std::size_t block = GetParam();
    fake::SetReadPiece(block);
    const std::string ctrlZ = "title=A\r\n" + std::string(block - 9 - 2, 'x') + "\r\n\x1Atitle=B\r\n";
    ASSERT_EQ(ctrlZ[block], '\x1A');
    EXPECT_EQ(ReadTitle(ctrlZ), "A");
}

// A block must be at least 11 bytes: the filler lengths are unsigned, and block - 9 - 2 would wrap
// to a huge number below that.
INSTANTIATE_TEST_SUITE_P(Blocks, BufferSeam, ::testing::Values(4096u, 8192u, 16384u, 32768u, 65536u));

// ---- A long value, held once ------------------------------------------------------
// The bytes held while a settings file is read, at their height, against the
// value's own: a value that grew as it was read (each growth a copy, old and
// new side by side) or that was copied whole at the end would be held about
// twice. Of the result's block only what it holds so far counts: the system
// gives a block's pages as they are first written.

// Bytes that show a piece taken out of turn.
std::string Patterned(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 23);
    return text;
}

struct LongValueCase {
    const char* label;
    std::string before;  // the file's lines before the long entry
    std::string after;   // and after it
};

class LongValue : public ::testing::TestWithParam<LongValueCase> {};

TEST_P(LongValue, IsHeldOnce) {
    const std::string value = Patterned(30 * SettingsScanner::kPieceSize + 12345);
    const std::string file = GetParam().before + "title=" + value + "\r\n" + GetParam().after;
    std::string result;
    std::ptrdiff_t peak = 0;
    const auto note = [&](std::ptrdiff_t counted) {
        if (result.capacity() > std::string().capacity())
            counted += static_cast<std::ptrdiff_t>(result.size()) -
                       static_cast<std::ptrdiff_t>(HeapWatch::SizeOf(result.data()));
        peak = std::max(peak, counted);
    };
    {
        const HeapWatch watch(note);
        SettingsScanner scanner("title", result, 11);
        // In the pieces the system reads.
        for (std::size_t at = 0; at < file.size(); at += 65536)
            scanner.Feed(file.data() + at, std::min<std::size_t>(65536, file.size() - at));
        scanner.Finish();
        note(watch.Counted());
    }
    EXPECT_TRUE(result == value) << "the value read whole, " << result.size() << " of " << value.size() << " bytes";
    EXPECT_LE(peak, static_cast<std::ptrdiff_t>(value.size() + value.size() / 10))
        << "bytes held at most: 1.1 times the value's " << value.size();
}

const std::string kLongEntryBefore = "title=" + Patterned(3 * SettingsScanner::kPieceSize) + "\r\n";

INSTANTIATE_TEST_SUITE_P(Files, LongValue,
                         ::testing::Values(LongValueCase{"alone", "", ""},
                                           LongValueCase{"among other lines", "[General]\r\nname=x\r\n", "x=1\r\n"},
                                           // The earlier entry is let go once the later one begins.
                                           LongValueCase{"after another long entry", kLongEntryBefore, ""}),
                         LabelName());

// The caller's room behind the value: the caption's ending is appended to
// the title without moving it.
TEST_F(CatalogSetting, LeavesTheRoomAskedForBehindTheValue) {
    for (const std::string& title : {std::string("Spring Catalog"), Patterned(3 * SettingsScanner::kPieceSize + 7)}) {
        SCOPED_TRACE(title.size());
        fake::MakeFile(kSettings, "title=" + title + "\r\n");
        std::string result;
        MainForm form;
        form.ReadCatalogSetting("title", result, 11);
        ASSERT_TRUE(result == title);
        const char* const held = result.data();
        result += " - Trovamix";
        EXPECT_EQ(static_cast<const void*>(held), static_cast<const void*>(result.data()))
            << "the value stays where it was read";
    }
}

// ---- Where the file is ---------------------------------------------------------

struct LocationCase {
    const char* label;
    std::string exe;
    std::string settings;  // the path read
};

class CatalogLocation : public CatalogSetting, public ::testing::WithParamInterface<LocationCase> {};

// No settings file is made here, so the check is on Log, which holds failed attempts too, and not
// on Succeeded. The exception is expected and says nothing about the path.
TEST_P(CatalogLocation, IsTheExecutablesFolderPlusDataCatalogIni) {
    fake::SetExecutablePath(GetParam().exe);
    std::string result;
    MainForm form;
    try {
        form.ReadCatalogSetting("title", result);
    } catch (const EInOutError&) {
        // The fake has no current folder: a relative path finds nothing.
    }
    EXPECT_THAT(fake::Log("read-file"), ::testing::ElementsAre(GetParam().settings));
}

// The second file, at the default place, is a decoy: reading "Elsewhere" would mean the
// executable's path was ignored.
TEST_F(CatalogSetting, IsReadFromBesideTheExecutable) {
    fake::SetExecutablePath("E:\\CD.v2\\Setup\\Uninstall.exe");
    fake::MakeFile("E:\\CD.v2\\Setup\\data\\catalog.ini", "title=Here\r\n");
    fake::MakeFile(kSettings, "title=Elsewhere\r\n");
    std::string result;
    MainForm form;
    form.ReadCatalogSetting("title", result);
    EXPECT_EQ(result, "Here");
}

const std::string kDeepCd = "E:\\" + std::string(300, 'd') + "\\cd";

// The folder is what stands up to and including the last backslash or colon, and the rest is
// replaced. So "D:Uninstall.exe" gives "D:data\catalog.ini" with no backslash added, and a name
// with neither gives a relative path. Deep paths and paths already in the long form pass through
// with their start unchanged.
INSTANTIATE_TEST_SUITE_P(
    Paths, CatalogLocation,
    ::testing::Values(
        LocationCase{"folder", "C:\\Program\\Uninstall.exe", "C:\\Program\\data\\catalog.ini"},
        LocationCase{"drive root", "C:\\Uninstall.exe", "C:\\data\\catalog.ini"},
        LocationCase{"full stop in folder", "E:\\CD.v2\\Setup\\Uninstall.exe", "E:\\CD.v2\\Setup\\data\\catalog.ini"},
        LocationCase{"unc", "\\\\server\\share\\cd\\Uninstall.exe", "\\\\server\\share\\cd\\data\\catalog.ini"},
        LocationCase{"cyrillic folder", "C:\\Каталог\\Uninstall.exe", "C:\\Каталог\\data\\catalog.ini"},
        LocationCase{"deeper than 260", kDeepCd + "\\Uninstall.exe", kDeepCd + "\\data\\catalog.ini"},
        LocationCase{"already long", "\\\\?\\C:\\CD\\Uninstall.exe", "\\\\?\\C:\\CD\\data\\catalog.ini"},
        LocationCase{"drive relative", "D:Uninstall.exe", "D:data\\catalog.ini"},
        LocationCase{"colon in name", "D:\\Cat\\Un:install.exe", "D:\\Cat\\Un:data\\catalog.ini"},
        LocationCase{"no folder", "Uninstall.exe", "data\\catalog.ini"}),
    LabelName());

// The error has to come before any attempt to open. An empty log proves that, since failed
// attempts are logged as well; falling back to a relative path would leave an entry.
TEST_F(CatalogSetting, ExecutablePathTheSystemCannotGiveFailsWithoutOpening) {
    MainForm form;
    std::string result;
    fake::SetExecutablePath("");
    try {
        form.ReadCatalogSetting("title", result);
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), 206u);
    }
    EXPECT_TRUE(fake::Log("read-file").empty());
}

// ---- Errors -------------------------------------------------------------------

struct ErrorCase {
    unsigned code;
    std::string message;
};

// Codes with a text of their own give that text, and others give "I/O error" and the number. The
// last case shows the number is printed unsigned: 4294967295, not -1.
const ErrorCase kErrorCases[] = {
    {2, "File not found"},      {3, "Invalid filename"},         {4, "Too many open files"},
    {5, "File access denied"},  {100, "Read beyond end of file"}, {101, "Disk full"},
    {106, "Invalid numeric input"}, {32, "I/O error 32"},         {1450, "I/O error 1450"},
    {0xFFFFFFFFu, "I/O error 4294967295"},
};

enum class Stage { Open, Read, Close };

class CatalogError : public CatalogSetting,
                     public ::testing::WithParamInterface<std::tuple<Stage, ErrorCase>> {};

// The failure is planted before the form reads, at one of three stages, and each must surface as
// the same exception type with the code unchanged. Read fails after 5 bytes, in the middle of the
// first line. A failing close must be reported too, although the text has been read by then.
TEST_P(CatalogError, RaisesInOutErrorWithCodeAndMessage) {
    const Stage stage = std::get<0>(GetParam());
    const ErrorCase& c = std::get<1>(GetParam());
    fake::MakeFile(kSettings, "title=A\r\ntitle=B\r\n");
    switch (stage) {
    case Stage::Open: fake::Fail("read-file", kSettings, c.code); break;
    case Stage::Read: fake::FailReadAfter(5, c.code); break;
    case Stage::Close: fake::FailClose(c.code); break;
    }
    std::string result;
    MainForm form;
    try {
        form.ReadCatalogSetting("title", result);
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), c.code);
        EXPECT_EQ(error.Message(), c.message);
        EXPECT_EQ(error.ClassName(), "EInOutError");
    }
}

// Each stage meets each code: 3 stages by 10 codes make 30 tests.
INSTANTIATE_TEST_SUITE_P(Codes, CatalogError,
                         ::testing::Combine(::testing::Values(Stage::Open, Stage::Read, Stage::Close),
                                            ::testing::ValuesIn(kErrorCases)));

struct MissingCase {
    const char* label;
    std::string existing;  // the folder that is there
    unsigned code;
    std::string message;
};

class MissingSettings : public CatalogSetting, public ::testing::WithParamInterface<MissingCase> {};

// Nothing is planted here; the codes come from what exists on the fake machine. With the data
// folder there but no file the answer is 2, and with the data folder itself absent it is 3.
TEST_P(MissingSettings, GiveTheSystemsCode) {
    MainForm form;
    std::string result;
    fake::MakeFolder(GetParam().existing);
    try {
        form.ReadCatalogSetting("title", result);
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), GetParam().code);
        EXPECT_EQ(error.Message(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingSettings,
                         ::testing::Values(MissingCase{"no file", "C:\\Program\\data", 2, "File not found"},
                                           MissingCase{"no data folder", "C:\\Program", 3, "Invalid filename"}),
                         LabelName());

}  // namespace
