// What the result box says, from what a removal left.
#include "ResultText.h"

#include "FakeTest.h"

#include <vector>

namespace {

// An entry with an empty path stands for this folder itself, and the box then names it by the last
// part of this path: a folder entry "" is expected to read "Trovamix\: access denied". The heading
// shows the whole path with a backslash added.
const std::string kFolder = "C:\\Users\\Ann\\AppData\\Roaming\\Trovamix";
// Expected as soon as InUse is among the reasons, whether its entry is listed or only counted, and
// whatever other reasons stand beside it.
const char kTryAgain[] = "Close Trovamix and click Uninstall again, or delete the rest of that folder by hand.";
// Expected when the reasons hold neither InUse nor AccessDenied: read-only entries, links kept,
// unusable names and system errors end here.
const char kByHand[] = "You can delete the rest of that folder by hand.";
// Expected when AccessDenied is among the reasons and InUse is not, so one denied entry beside a
// read-only one is enough to choose it over kByHand.
const char kByHandDenied[] =
    "You can delete the rest of that folder by hand (perhaps with an administrator's help).";
// Seventy of these and ".txt" are 74 characters but 144 bytes, so a cut placed by bytes would keep
// the wrong number of letters.
const std::string kDe = "\xD0\x94";  // a two-byte letter
// Others of two, three and four bytes: e acute, the ideograph for day, a
// clapper board; their later bytes are not all below 0xA0.
const std::string kEAcute = "\xC3\xA9";
const std::string kDay = "\xE6\x97\xA5";
// This one takes two units in UTF-16, so it also tells characters from units: 56 of them and
// ".txt" are 60 characters, 116 units and 228 bytes, and the name must still be kept whole.
const std::string kClapper = "\xF0\x9F\x8E\xAC";

// Neither a folder nor a link, so the box adds nothing after the name. The error number shows in
// the text only for SystemError; for other reasons it may be given, as a removal would, without
// changing what is expected.
StayedEntry File(const std::string& path, StayReason reason, unsigned error = 0) {
    return StayedEntry{path, false, false, reason, error};
}
// The first flag is what makes the box put a backslash after the name, as in "v1.0\". Links need
// the second flag, which both helpers leave false, so the cases with links build their StayedEntry
// directly.
StayedEntry Folder(const std::string& path, StayReason reason, unsigned error = 0) {
    return StayedEntry{path, true, false, reason, error};
}

// The string constructor that takes a count repeats a single char, which cannot hold a letter of
// several bytes; this repeats the whole sequence.
std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The cases fill this by position, so a new field belongs at the end with a default, or each case
// has to change.
struct TextCase {
    const char* label;
    // ReportOf copies these by index without checking how many there are, so the limit has to be
    // kept by whoever writes a case.
    std::vector<StayedEntry> listed;  // at most three
    // The box says "and N more" with N being this less the number listed: 4 with three listed
    // gives 1, and 1002 gives 999. When the two are equal, no such line is expected.
    std::size_t causes;               // all that stayed; more than listed
    // One of each kind is enough, since a reason becomes a single bit: the case with 999 unlisted
    // entries names ReadOnly once.
    std::vector<StayReason> unlisted;  // the reasons of those not listed
    // Holds the "and N more" line too. Each line ends with its own CR LF, and the test adds one
    // more to make the blank line before the advice.
    std::string lines;
    std::string advice;
    std::string folder = kFolder;
};

// Builds the report by hand, so no removal has to run. What it does not set, such as noFolder,
// keeps the value a new report starts with.
RemovalReport ReportOf(const TextCase& c) {
    RemovalReport report;
    for (const StayedEntry& entry : c.listed) {
        // The count before the increase is the free slot, so the entries keep the order of the
        // case, which is the order the box is expected to name them in.
        report.entries[report.listed++] = entry;
        // Each reason is one bit at the place of its enum value, so entries that share a reason
        // set the same bit and the order does not matter for the advice.
        report.reasons |= 1u << static_cast<unsigned>(entry.reason);
    }
    // These reach the bits but not the entries, so the advice alone can show them: three read-only
    // files listed and InUse unlisted must still give kTryAgain.
    for (const StayReason reason : c.unlisted) report.reasons |= 1u << static_cast<unsigned>(reason);
    report.causes = c.causes;
    return report;
}

// FakeTest already brings in the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class BoxText : public FakeTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(BoxText, NamesWhatStayedWithItsReasonAndAdvice) {
    const TextCase& c = GetParam();
    // The text is compared whole, so the order of the parts and the blank lines between them are
    // fixed as well as the words. The catalog is not running in any of these cases.
    EXPECT_EQ(ResultText(c.folder, ReportOf(c), CatalogAfterRemoval::NotRunning),
              "Trovamix could not be completely uninstalled.\r\n\r\nSome of its data is still in the folder\r\n" +
                  c.folder + "\\\r\n\r\nWhat stayed:\r\n" + c.lines + "\r\n" + c.advice);
}

const StayedEntry kReadOnlyFile = File("sub\\deep\\locked.txt", StayReason::ReadOnly);

// The cases on length fix a limit of 60 characters. A longer name keeps its first 29 and last 30
// around one ellipsis: 57 letters and ".txt" make 61, and become 29 letters, the ellipsis, 26
// letters and ".txt". Some literals are split in two because a hex escape takes in as many hex
// digits as follow: "\x8A" run together with "Everything" would swallow its E, and "\x01" the c
// after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxText,
    ::testing::Values(
        TextCase{"a file deep inside", {kReadOnlyFile}, 1, {}, "sub\\deep\\locked.txt: read-only\r\n", kByHand},
        TextCase{"a folder", {Folder("v1.0", StayReason::FullStop)}, 1, {},
                 "v1.0\\: left in place, as its name holds a full stop\r\n", kByHand},
        TextCase{"a link", {StayedEntry{"odd", true, true, StayReason::LinkKept, 4390}}, 1, {},
                 "odd (a link): left in place, as removing it could touch what it points to\r\n", kByHand},
        TextCase{"the folder itself, by its own name", {Folder("", StayReason::AccessDenied, 5)}, 1, {},
                 "Trovamix\\: access denied\r\n", kByHandDenied},
        TextCase{"the folder itself at a drive's root", {Folder("", StayReason::ReadOnly, 5)}, 1, {},
                 "Trovamix\\: read-only\r\n", kByHand, "D:\\Trovamix"},
        TextCase{"a file where the folder itself was", {File("", StayReason::NotAFolder, 267)}, 1, {},
                 "Trovamix: a file, not a folder\r\n", kByHand},
        TextCase{"in use", {File("open.db", StayReason::InUse, 32)}, 1, {}, "open.db: in use by another program\r\n",
                 kTryAgain},
        TextCase{"an error in the system's words", {Folder("sub", StayReason::SystemError, 59)}, 1, {},
                 "sub\\: An unexpected network error occurred\r\n", kByHand},
        TextCase{"an error the system has no words for", {Folder("sub", StayReason::SystemError, 1392)}, 1, {},
                 "sub\\: error 1392\r\n", kByHand},
        // Another try helps with what was in use, whatever else stayed.
        TextCase{"read only and in use", {File("a.txt", StayReason::ReadOnly), File("b.db", StayReason::InUse, 32)},
                 2, {}, "a.txt: read-only\r\nb.db: in use by another program\r\n", kTryAgain},
        TextCase{"read only and access denied",
                 {File("a.txt", StayReason::ReadOnly), File("b.dat", StayReason::AccessDenied, 5)}, 2, {},
                 "a.txt: read-only\r\nb.dat: access denied\r\n", kByHandDenied},
        // The entries not listed are counted, and their reasons count for the advice.
        TextCase{"one more than listed",
                 {File("1.txt", StayReason::ReadOnly), File("2.txt", StayReason::ReadOnly),
                  File("3.txt", StayReason::ReadOnly)},
                 4, {StayReason::InUse},
                 "1.txt: read-only\r\n2.txt: read-only\r\n3.txt: read-only\r\nand 1 more\r\n", kTryAgain},
        TextCase{"many more than listed",
                 {File("1.txt", StayReason::ReadOnly), File("2.txt", StayReason::ReadOnly),
                  File("3.txt", StayReason::ReadOnly)},
                 1002, {StayReason::ReadOnly},
                 "1.txt: read-only\r\n2.txt: read-only\r\n3.txt: read-only\r\nand 999 more\r\n", kByHand},
        TextCase{"a name Windows cannot use",
                 {StayedEntry{"lnk\\precious", true, false, StayReason::UnusableName, 0}}, 1, {},
                 "lnk\\precious\\: left in place, as Windows cannot use its name\r\n", kByHand},
        TextCase{"a file that leads elsewhere", {StayedEntry{"deep\\notes.txt", false, true, StayReason::LinkKept, 4395}},
                 1, {}, "deep\\notes.txt (a link): left in place, as removing it could touch what it points to\r\n",
                 kByHand},
        // No name adds a line: control characters show as their pictures
        // (CR U+240D, LF U+240A, TAB U+2409, DEL U+2421), the C1 ones and the
        // line and paragraph separators as U+FFFD.
        TextCase{"a name holding CR LF",
                 {File("notes\r\nEverything else was removed.txt", StayReason::SystemError, 123)}, 1, {},
                 "notes\xE2\x90\x8D\xE2\x90\x8A" "Everything else was removed.txt: error 123\r\n", kByHand},
        TextCase{"a name holding other control characters",
                 {File(std::string("a\tb\x01" "c\x7F" "d\xC2\x85" "e\xE2\x80\xA8" "f\xE2\x80\xA9" "g\xC2\xA0h"),
                       StayReason::ReadOnly)},
                 1, {},
                 "a\xE2\x90\x89" "b\xE2\x90\x81" "c\xE2\x90\xA1" "d\xEF\xBF\xBD" "e\xEF\xBF\xBD" "f\xEF\xBF\xBD"
                 "g\xC2\xA0h: read-only\r\n",
                 kByHand},
        TextCase{"a name outside the code page", {File("\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.txt", StayReason::ReadOnly)},
                 1, {}, "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.txt: read-only\r\n", kByHand},
        // Longer names lose their middle, so that the box stays readable.
        TextCase{"a long name", {File(std::string(50, 'a') + "\\" + std::string(50, 'z') + ".txt", StayReason::ReadOnly)},
                 1, {}, std::string(29, 'a') + "\xE2\x80\xA6" + std::string(26, 'z') + ".txt: read-only\r\n", kByHand},
        // Cut between characters, never inside one.
        TextCase{"a long name of two-byte letters", {File(Repeated(kDe, 70) + ".txt", StayReason::ReadOnly)}, 1, {},
                 Repeated(kDe, 29) + "\xE2\x80\xA6" + Repeated(kDe, 26) + ".txt: read-only\r\n", kByHand},
        TextCase{"a name at the longest kept whole", {File(std::string(56, 'n') + ".txt", StayReason::ReadOnly)}, 1, {},
                 std::string(56, 'n') + ".txt: read-only\r\n", kByHand},
        TextCase{"a name one longer", {File(std::string(57, 'n') + ".txt", StayReason::ReadOnly)}, 1, {},
                 std::string(29, 'n') + "\xE2\x80\xA6" + std::string(26, 'n') + ".txt: read-only\r\n", kByHand},
        // Characters are counted, not bytes: a name that fits is never cut.
        TextCase{"a name of two-byte letters at the longest kept whole",
                 {File(Repeated(kEAcute, 56) + ".txt", StayReason::ReadOnly)}, 1, {},
                 Repeated(kEAcute, 56) + ".txt: read-only\r\n", kByHand},
        TextCase{"a name of four-byte letters at the longest kept whole",
                 {File(Repeated(kClapper, 56) + ".txt", StayReason::ReadOnly)}, 1, {},
                 Repeated(kClapper, 56) + ".txt: read-only\r\n", kByHand},
        TextCase{"a long name of two-byte letters other than cyrillic",
                 {File(Repeated(kEAcute, 70) + ".txt", StayReason::ReadOnly)}, 1, {},
                 Repeated(kEAcute, 29) + "\xE2\x80\xA6" + Repeated(kEAcute, 26) + ".txt: read-only\r\n", kByHand},
        TextCase{"a long name of three-byte letters", {File(Repeated(kDay, 70) + ".txt", StayReason::ReadOnly)}, 1, {},
                 Repeated(kDay, 29) + "\xE2\x80\xA6" + Repeated(kDay, 26) + ".txt: read-only\r\n", kByHand},
        TextCase{"a long name of four-byte letters", {File(Repeated(kClapper, 70) + ".txt", StayReason::ReadOnly)}, 1,
                 {}, Repeated(kClapper, 29) + "\xE2\x80\xA6" + Repeated(kClapper, 26) + ".txt: read-only\r\n",
                 kByHand},
        // The last character kept at each end, and the first cut, of four bytes.
        TextCase{"four-byte letters on each side of the cut",
                 {File(std::string(28, 'a') + Repeated(kClapper, 2) + std::string(10, 'm') + kClapper +
                           std::string(29, 'z'),
                       StayReason::ReadOnly)},
                 1, {},
                 std::string(28, 'a') + kClapper + "\xE2\x80\xA6" + kClapper + std::string(29, 'z') + ": read-only\r\n",
                 kByHand}),
    LabelName());

// A report as it starts out, with nothing that stayed, is what success looks like; only the
// catalog's state can then turn the box to another text.
TEST(BoxTextWhenAllWent, IsTheSuccessText) {
    EXPECT_EQ(ResultText(kFolder, RemovalReport(), CatalogAfterRemoval::NotRunning),
              "Trovamix has been successfully uninstall!");
}

// A catalog still running may write its data back as it closes: the box
// never reads as success then, and says what to do.
const char kStillRunning[] = "Trovamix is still running, so it could not be completely uninstalled.\r\n\r\n";
// Ends the box in the three tests below, in place of the advice chosen by reasons.
const char kCloseThenAgain[] = "Close Trovamix, then click Uninstall again.";

TEST(BoxTextWhileTheCatalogRuns, SaysSoWhenAllWent) {
    // The first piece is made a std::string because two character arrays cannot be joined with +.
    EXPECT_EQ(ResultText(kFolder, RemovalReport(), CatalogAfterRemoval::StillRunning),
              kStillRunning + std::string("Its data folder\r\n") + kFolder +
                  "\\\r\nhas been removed, but what Trovamix saves when it closes may bring data back.\r\n\r\n" +
                  kCloseThenAgain);
}

TEST(BoxTextWhileTheCatalogRuns, SaysThereWasNothingToRemoveWhenNoFolderWasThere) {
    RemovalReport nothing;
    // Nothing stayed here either, so this flag alone tells "has been removed" from "was not
    // there".
    nothing.noFolder = true;
    EXPECT_EQ(ResultText(kFolder, nothing, CatalogAfterRemoval::StillRunning),
              kStillRunning + std::string("There was nothing to remove: its data folder\r\n") + kFolder +
                  "\\\r\nwas not there. What Trovamix saves when it closes may bring data back.\r\n\r\n" +
                  kCloseThenAgain);
    // The flag changes the words only while the catalog runs: with it closed, a folder that was
    // never there reads as a success like any other.
    EXPECT_EQ(ResultText(kFolder, nothing, CatalogAfterRemoval::NotRunning), "Trovamix has been successfully uninstall!");
}

TEST(BoxTextWhileTheCatalogRuns, NamesWhatStayedAndSaysSo) {
    // The label, lines and advice stay empty because ReportOf does not read them; the expected
    // text is written out below.
    TextCase c{"", {kReadOnlyFile, File("open.db", StayReason::InUse, 32)}, 2, {}, "", ""};
    // One of the files is in use, which would give kTryAgain if the catalog were not running. Here
    // the running catalog decides the first line and the ending, while the lines for what stayed
    // keep their form.
    EXPECT_EQ(ResultText(kFolder, ReportOf(c), CatalogAfterRemoval::StillRunning),
              kStillRunning + std::string("Some of its data is still in the folder\r\n") + kFolder +
                  "\\\r\n\r\nWhat stayed:\r\nsub\\deep\\locked.txt: read-only\r\nopen.db: in use by another "
                  "program\r\n\r\nWhat Trovamix saves when it closes may bring more data back.\r\n" +
                  kCloseThenAgain);
}

}  // namespace
