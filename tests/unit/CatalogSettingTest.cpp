// Reading "title" out of data\catalog.ini beside the executable.
#include "FakeTest.h"

#include "platform/Exceptions.h"

namespace {

const char kSettings[] = "C:\\Program\\data\\catalog.ini";
const char kUntouched[] = "<caller's text>";

class CatalogSetting : public FakeTest {
protected:
    // The result of reading "title" from a settings file holding these bytes.
    static std::string ReadTitle(const std::string& bytes, const std::string& initial = kUntouched) {
        fake::MakeFile(kSettings, bytes);
        std::string result = initial;
        MainForm form;
        form.ReadCatalogSetting("title", result);
        return result;
    }
};

// ---- Single lines -----------------------------------------------------------

struct LineCase {
    const char* label;
    std::string line;
    std::string expected;  // kUntouched: no entry
};

class CatalogLine : public CatalogSetting, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CatalogLine, GivesValueOrNoEntry) {
    const LineCase& c = GetParam();
    EXPECT_EQ(ReadTitle(c.line + "\r\n"), c.expected) << c.label;
    fake::Reset();
    EXPECT_EQ(ReadTitle("[General]\r\n" + c.line), c.expected) << c.label << " (last line, no line end)";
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
                      LineCase{"lone CR inside the key", "ti\rtle=x", "x"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return "case" + std::to_string(info.index); });

// ---- Whole files --------------------------------------------------------------

TEST_F(CatalogSetting, LastEntryWinsEvenWhenEmpty) {
    EXPECT_EQ(ReadTitle("title=A\r\n[Other]\r\ntitle=B\r\n"), "B");
    fake::Reset();
    EXPECT_EQ(ReadTitle("title=A\r\ntitle=\r\nname=C\r\n"), "");
}

TEST_F(CatalogSetting, NoEntryLeavesCallersTextExactly) {
    EXPECT_EQ(ReadTitle(""), kUntouched);
    fake::Reset();
    EXPECT_EQ(ReadTitle("[General]\r\nname=x\r\n\r\n"), kUntouched);
    fake::Reset();
    EXPECT_EQ(ReadTitle("\r\n", std::string()), "");
}

TEST_F(CatalogSetting, LineEndsDoNotChangeTheValue) {
    for (const std::string bytes : {"[General]\r\ntitle=Value\r\nx=1\r\n", "[General]\ntitle=Value\nx=1\n",
                                    "[General]\ntitle=Value", "[General]\r\ntitle=Value\r\n"}) {
        fake::Reset();
        EXPECT_EQ(ReadTitle(bytes), "Value") << bytes;
    }
}

TEST_F(CatalogSetting, LongLinesAreNeitherCutNorSplit) {
    const std::string longValue(300, 'v');
    EXPECT_EQ(ReadTitle("title=" + longValue + "\r\n"), longValue);
    // A reader that stops a line at 255 bytes would see an entry at its rest.
    for (std::size_t filler : {249u, 250u, 254u, 255u, 256u}) {
        fake::Reset();
        EXPECT_EQ(ReadTitle(std::string(filler, 'x') + "title=no\r\n"), kUntouched) << filler;
        fake::Reset();
        EXPECT_EQ(ReadTitle("title=" + std::string(filler, 'v') + "title=no\r\n"),
                  std::string(filler, 'v') + "title=no")
            << filler;
    }
}

TEST_F(CatalogSetting, CtrlZAtALineStartEndsTheFile) {
    EXPECT_EQ(ReadTitle("title=A\r\n\x1Atitle=B\r\n"), "A");
    fake::Reset();
    EXPECT_EQ(ReadTitle("title=A\n\x1A\ntitle=B\n"), "A");
    fake::Reset();
    EXPECT_EQ(ReadTitle("\x1Atitle=B\r\n"), kUntouched);
}

TEST_F(CatalogSetting, ByteOrderMarkMakesTheFirstLineNoEntry) {
    EXPECT_EQ(ReadTitle("\xEF\xBB\xBFtitle=B\r\n"), kUntouched);
    fake::Reset();
    EXPECT_EQ(ReadTitle("\xEF\xBB\xBFtitle=B\r\ntitle=C\r\n"), "C");
}

TEST_F(CatalogSetting, FileIsClosedAfterReading) {
    ReadTitle("title=A\r\n");
    EXPECT_EQ(fake::OpenFiles(), 0);
    EXPECT_THAT(fake::Succeeded("close-file"), ::testing::ElementsAre(kSettings));
}

// ---- Delivery in pieces ---------------------------------------------------------

TEST_F(CatalogSetting, ChunkSizeDoesNotChangeTheResult) {
    const std::string file =
        "[General]\r\ntitle=First\r\nx=1\rtitle=no\r\ntitle=Spring\rCatalog\r\nname=n\n"
        "title=Last = value \r\n\r\nTitle=no\r\n\x1Atitle=after";
    const std::string expected = "Last = value ";
    EXPECT_EQ(ReadTitle(file), expected) << "whole";
    for (std::size_t chunk = 1; chunk <= file.size(); ++chunk) {
        fake::Reset();
        fake::SetReadChunk(chunk);
        EXPECT_EQ(ReadTitle(file), expected) << "chunks of " << chunk;
    }
}

TEST_F(CatalogSetting, LineEndAcrossTheReadBufferBoundary) {
    // The reader asks for big blocks; put the CR LF pair and a Ctrl-Z on the
    // seam between two of them, for the block sizes a reader might use.
    for (std::size_t block : {4096u, 8192u, 16384u, 32768u, 65536u}) {
        fake::Reset();
        std::string crSplit = "title=A\r\n" + std::string(block - 9 - 1, 'x') + "\r\ntitle=Big\r\n";
        EXPECT_EQ(crSplit[block - 1], '\r');
        EXPECT_EQ(ReadTitle(crSplit), "Big") << block;

        fake::Reset();
        std::string ctrlZ = "title=A\r\n" + std::string(block - 9 - 2, 'x') + "\r\n\x1Atitle=B\r\n";
        EXPECT_EQ(ctrlZ[block], '\x1A');
        EXPECT_EQ(ReadTitle(ctrlZ), "A") << block;
    }
}

// ---- Where the file is ---------------------------------------------------------

struct LocationCase {
    std::string exe;
    std::string settings;
};

class CatalogLocation : public CatalogSetting, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(CatalogLocation, IsTheExecutablesFolderPlusDataCatalogIni) {
    fake::SetCurrentFolder("D:\\Elsewhere");
    fake::SetExecutablePath(GetParam().exe);
    fake::MakeFile(GetParam().settings, "title=Here\r\n");
    std::string result;
    MainForm form;
    form.ReadCatalogSetting("title", result);
    EXPECT_EQ(result, "Here");
    EXPECT_THAT(fake::Log("open-file"), ::testing::ElementsAre(GetParam().settings));
}

INSTANTIATE_TEST_SUITE_P(Paths, CatalogLocation,
                         ::testing::Values(LocationCase{"C:\\Program\\Uninstall.exe", "C:\\Program\\data\\catalog.ini"},
                                           LocationCase{"C:\\Uninstall.exe", "C:\\data\\catalog.ini"},
                                           LocationCase{"E:\\CD.v2\\Setup\\Uninstall.exe",
                                                        "E:\\CD.v2\\Setup\\data\\catalog.ini"},
                                           LocationCase{"\\\\server\\share\\cd\\Uninstall.exe",
                                                        "\\\\server\\share\\cd\\data\\catalog.ini"},
                                           LocationCase{"D:Uninstall.exe", "D:data\\catalog.ini"},
                                           LocationCase{"D:\\Cat\\Un:install.exe", "D:\\Cat\\Un:data\\catalog.ini"},
                                           LocationCase{"Uninstall.exe", "data\\catalog.ini"}));

TEST_F(CatalogSetting, OverlongPathsFailWithoutOpening) {
    MainForm form;
    std::string result;
    fake::SetExecutablePathTooLong();
    EXPECT_THROW(form.ReadCatalogSetting("title", result), EInOutError);
    EXPECT_TRUE(fake::Log("open-file").empty());

    // data\catalog.ini is 16 characters; 259 in all is the most that fits.
    const std::string fits = "C:\\" + std::string(239, 'a') + "\\";
    fake::Reset();
    fake::SetExecutablePath(fits + "Uninstall.exe");
    fake::MakeFile(fits + "data\\catalog.ini", "title=Fits\r\n");
    ASSERT_EQ((fits + "data\\catalog.ini").size(), 259u);
    form.ReadCatalogSetting("title", result);
    EXPECT_EQ(result, "Fits");

    const std::string tooLong = "C:\\" + std::string(240, 'a') + "\\";
    fake::Reset();
    fake::SetExecutablePath(tooLong + "Uninstall.exe");
    EXPECT_THROW(form.ReadCatalogSetting("title", result), EInOutError);
    EXPECT_TRUE(fake::Log("open-file").empty());
}

// ---- Errors -------------------------------------------------------------------

struct ErrorCase {
    unsigned code;
    std::string message;
};

const ErrorCase kErrorCases[] = {
    {2, "File not found"},      {3, "Invalid filename"},         {4, "Too many open files"},
    {5, "File access denied"},  {100, "Read beyond end of file"}, {101, "Disk full"},
    {106, "Invalid numeric input"}, {32, "I/O error 32"},         {1450, "I/O error 1450"},
    {0xFFFFFFFFu, "I/O error 4294967295"},
};

enum class Stage { Open, Read, Close };

class CatalogError : public CatalogSetting,
                     public ::testing::WithParamInterface<std::tuple<Stage, ErrorCase>> {};

TEST_P(CatalogError, RaisesInOutErrorWithCodeAndMessage) {
    const Stage stage = std::get<0>(GetParam());
    const ErrorCase& c = std::get<1>(GetParam());
    fake::MakeFile(kSettings, "title=A\r\ntitle=B\r\n");
    switch (stage) {
    case Stage::Open: fake::FailOpen(kSettings, c.code); break;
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
    EXPECT_EQ(fake::OpenFiles(), 0) << "the file must not stay open";
    if (stage == Stage::Read) {
        EXPECT_THAT(fake::Log("close-file"), ::testing::SizeIs(1));
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, CatalogError,
                         ::testing::Combine(::testing::Values(Stage::Open, Stage::Read, Stage::Close),
                                            ::testing::ValuesIn(kErrorCases)));

TEST_F(CatalogSetting, MissingFileOrFolderGiveTheSystemsCodes) {
    MainForm form;
    std::string result;
    fake::MakeFolder("C:\\Program\\data");
    try {
        form.ReadCatalogSetting("title", result);
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), 2u);
        EXPECT_EQ(error.Message(), "File not found");
    }
    fake::Reset();
    fake::MakeFolder("C:\\Program");
    try {
        form.ReadCatalogSetting("title", result);
        FAIL() << "no error raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), 3u);
        EXPECT_EQ(error.Message(), "Invalid filename");
    }
}

}  // namespace
