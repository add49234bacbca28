// What the user types and clicks while a run goes on, through the system's
// own input (SendInput): the system hands a key to whatever has the focus
// when the program reads it, and a click to whatever stands at its point
// then. A run reads no input, so what the user made during it may be read
// once its result box has come on the screen, taken the focus and stands
// where the click was made. Input made before the box was on the screen
// acts where it was made, never on the box (src/platform/Input.h), and the
// box stays until the user's own OK. Each case checks its premise: the
// input was made while no box was on the screen, and read after one was.
#include "E2E.h"
#include "LabelName.h"

namespace e2e {
namespace {

using Input = E2E;

// What the input asked for, which follows the box's OK.
enum class After {
    Ends,       // a close request kept until then: the program ends by itself
    SecondRun,  // a click on Uninstall: a second run once the box is drawn
    Nothing,    // the program stays up, with no box
};

// The first run's box: it tells of a whole removal. (A second run's box
// may show beside it already.)
void ExpectTheFirstBox(Program& program, const Box& box, After after) {
    if (after != After::SecondRun) return ExpectRemovedWhole(program, box);
    EXPECT_FALSE(Exists(DataFolder())) << "the data folder is removed";
    EXPECT_EQ(kSuccessText, box.text) << "the first box";
}

// The box stays until OK, alone or with the second run's beside it; after
// OK what the input asked for happens, and nothing else.
void ExpectTheBoxToStayThen(Program& program, const Box& box, After after) {
    if (after == After::SecondRun) {
        HWND second = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                for (HWND other : MessageBoxesOf(program.Id()))
                    if (other != box.window) second = other;
                return second != nullptr;
            },
            60000))
            << "a second run's box";
        EXPECT_TRUE(IsWindowVisible(box.window)) << "the first box stays while the second shows";
        const Box next = ReadBox(second);
        EXPECT_EQ(kSuccessText, next.text) << "the second run finds nothing left";
        EXPECT_TRUE(program.Dismiss(next)) << "the second box closes with OK";
    } else {
        const auto why = NotAsItWas(program, 1);
        EXPECT_FALSE(why) << "the box stays until OK, alone: " << why.value_or("");
        EXPECT_TRUE(IsWindowVisible(box.window)) << "the box stays until OK";
    }
    EXPECT_TRUE(program.Dismiss(box)) << "the box closes with OK";
    if (after == After::Ends) {
        const auto code = program.Finish(10000);
        ASSERT_TRUE(code) << "the program ends by itself after OK";
        EXPECT_EQ(0u, *code);
        return;
    }
    const auto why = NotAsItWas(program);
    EXPECT_FALSE(why) << "after OK the program stays up, with no box: " << why.value_or("");
    ExpectExit(program);
}

// ---- In the moments before the box shows ------------------------------------------
// The program is held inside the box's making (BoxHold): the box is made
// and placed, not yet on the screen, and the user types meanwhile.

struct TypedCase {
    const char* label;
    UINT vk;
    bool alt;
    After after;
};

class TypedWhileTheBoxIsMade : public Input, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedWhileTheBoxIsMade, ActsOnTheWindowNeverOnTheBox) {
    const TypedCase& c = GetParam();
    const Cd cd = MakeCd();
    MakeRemovableTree(FreshDataFolder());
    Program program(cd.exe);
    BoxHold hold(program);
    program.ClickOn(program.uninstallButton);
    ASSERT_TRUE(hold.WaitHeld(15000)) << "the program makes its box";
    ASSERT_EQ(0, program.VisibleBoxes()) << "no box is on the screen while the key is typed";
    if (c.alt) program.TypeAlt(c.vk);
    else program.Type(c.vk);
    hold.Release();
    ASSERT_TRUE(hold.WaitShown(10000)) << "the box comes on the screen";
    EXPECT_TRUE(hold.QueuedAtShow() & QS_KEY) << "the key is read once the box is on the screen";
    const auto box = program.WaitBox(10000);
    ASSERT_TRUE(box) << "the result box";
    ExpectTheFirstBox(program, *box, c.after);
    ExpectTheBoxToStayThen(program, *box, c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedWhileTheBoxIsMade,
                         ::testing::Values(TypedCase{"Alt F4", VK_F4, true, After::Ends},
                                           TypedCase{"Space", VK_SPACE, false, After::SecondRun},
                                           TypedCase{"Enter", VK_RETURN, false, After::Nothing},
                                           TypedCase{"Escape", VK_ESCAPE, false, After::Nothing}),
                         LabelName());

// A click made where the box's OK will stand: it was made on whatever of
// the program's window stood there, and acts there; it never presses OK.
TEST_F(Input, AClickWhereTheBoxsOkWillStandActsOnWhatStoodThere) {
    const Cd cd = MakeCd();
    MakeRemovableTree(FreshDataFolder());
    Program program(cd.exe);
    BoxHold hold(program);
    program.ClickOn(program.uninstallButton);
    ASSERT_TRUE(hold.WaitHeld(15000)) << "the program makes its box";
    ASSERT_EQ(0, program.VisibleBoxes()) << "no box is on the screen while the user clicks";
    // Asked without a message: the program answers none while it is held.
    const HWND ok = GetDlgItem(hold.Box(), IDOK);
    ASSERT_NE(nullptr, ok) << "the box, placed though not shown, has its OK";
    const POINT spot = MiddleOf(ok);
    const HWND there = WindowFromPoint(spot);
    ASSERT_EQ(program.Id(), ProcessOf(there)) << "the program's window stands where the OK will";
    // The box and the window share the screen's middle: the OK comes over
    // Uninstall, and the click is a second click on it.
    ASSERT_EQ(program.uninstallButton, there) << "what stands there: " << ClassOf(there)
                                              << (there == program.exitButton ? " (Exit)" : "");
    ClickAt(spot);
    hold.Release();
    ASSERT_TRUE(hold.WaitShown(10000)) << "the box comes on the screen";
    EXPECT_TRUE(hold.QueuedAtShow() & QS_MOUSEBUTTON) << "the click is read once the box is on the screen";
    const auto box = program.WaitBox(10000);
    ASSERT_TRUE(box) << "the result box";
    ExpectTheFirstBox(program, *box, After::SecondRun);
    ExpectTheBoxToStayThen(program, *box, After::SecondRun);
}

// ---- Behind a flood --------------------------------------------------------------
// So many messages other programs post wait before the user's input that
// the box shows long before the program reads it: posted messages are read
// before input, it takes about as long to handle them as to post them (4 s),
// and the program gives what waits before its box 1 s. All are posted while
// the run still waits for the catalog; a selection posted to the text box
// last tells when the program has handled them, and the input comes after.

constexpr DWORD kFloodLingerMs = 8000;
constexpr DWORD kFloodPostingMs = 4000;
constexpr WPARAM kMarkStart = 2;
constexpr LPARAM kMarkEnd = 7;

bool MarkHandled(Program& program) {
    return Send(program.infoBox, EM_GETSEL, 0, 0) == MAKELRESULT(kMarkStart, kMarkEnd);
}

struct FloodCase {
    const char* label;
    void (*input)(Program& program);
    After after;
};

class BehindAFlood : public Input, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(BehindAFlood, InputMadeDuringTheRunActsWhereItWasMade) {
    const FloodCase& c = GetParam();
    const Cd cd = MakeCd();
    LingeringCatalog layout(FreshDataFolder(), kFloodLingerMs);
    StandInCatalog catalog(layout.options);
    Program program(cd.exe);
    program.ClickOn(program.uninstallButton);
    AwaitTheCatalogWait(catalog);
    const ULONGLONG start = Now();
    unsigned long posted = 0;
    // Most cost the program next to nothing; every tenth has its frame drawn.
    for (; Now() - start < kFloodPostingMs; ++posted)
        ASSERT_TRUE(PostMessageW(program.window, posted % 10 ? WM_NULL : WM_NCPAINT, 1, 0)) << "message " << posted;
    c.input(program);
    PostMessageW(program.infoBox, EM_SETSEL, kMarkStart, kMarkEnd);
    Note(Format("%lu messages posted", posted));
    ASSERT_EQ(0, program.VisibleBoxes()) << "the input is made while the run still goes on";
    const auto box = program.WaitBox(30000);
    ASSERT_TRUE(box) << "the result box";
    const ULONGLONG shown = Now();
    ASSERT_FALSE(MarkHandled(program)) << "the flood outlasts what the program handles before its box";
    ExpectRemovedWhole(program, *box);
    ASSERT_TRUE(WaitFor([&program] { return MarkHandled(program); }, 120000)) << "the program handles the flood";
    Note(Format("the flood was handled %llu ms after the box showed", Now() - shown));
    ExpectTheBoxToStayThen(program, *box, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BehindAFlood,
    ::testing::Values(FloodCase{"Exit clicked", [](Program& program) { program.ClickOn(program.exitButton); },
                                After::Ends},
                      FloodCase{"Alt F4", [](Program& program) { program.TypeAltF4(); }, After::Ends},
                      FloodCase{"Space", [](Program& program) { program.Type(VK_SPACE); }, After::SecondRun}),
    LabelName());

}  // namespace
}  // namespace e2e
