// The window BuildMainWindow puts together, and where its buttons lead.
#include "FakeTest.h"

#include "common/Exceptions.h"
#include "platform/Layout.h"

namespace {

using ::testing::ElementsAre;
using toolkit::Control;
using toolkit::ControlKind;

// Starts each test with a freshly built, still hidden main window, reached through the
// program-wide Form1.
class MainWindow : public FakeTest {
protected:
    void SetUp() override {
        // The base must go first: its reset frees the windows and clears Form1, so after the build
        // it would take away the window just made.
        FakeTest::SetUp();
        BuildMainWindow(Form1, nullptr);
    }
};

TEST_F(MainWindow, WindowIsTheFixedMainWindowUninstaller) {
    // The ASSERT forms stop the test here, since the lines below read through these pointers.
    ASSERT_NE(Form1, nullptr);
    Control* window = Form1->Window;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->kind, ControlKind::Form);
    EXPECT_EQ(window->parent, nullptr);
    EXPECT_EQ(window->text, "Uninstaller");
    EXPECT_EQ(toolkit::MainWindow(), window);
    EXPECT_EQ(window->clientWidth, 243);
    EXPECT_EQ(window->clientHeight, 119);
    using namespace toolkit;
    // Masking first means that the five flags must all be set while other flags are left open.
    EXPECT_EQ(window->flags & (cfDialogFrame | cfNoMinMaxBoxes | cfCentered | cfFixedSize | cfNoBigIcon),
              cfDialogFrame | cfNoMinMaxBoxes | cfCentered | cfFixedSize | cfNoBigIcon);
    EXPECT_FALSE(window->flags & cfShown) << "built hidden";
    // The list is exact, so a further child or a changed order fails the test.
    EXPECT_THAT(window->children, ElementsAre(Form1->UninstallButton, Form1->ExitButton, Form1->InfoBox));
}

// The figures are those at 96 DPI, the same as in the 100 percent row further down. A changed base
// layout has to be entered in both places.
TEST_F(MainWindow, ControlsHaveTheirTextsPlacesSizesAndFonts) {
    struct Expected {
        Control* control;
        ControlKind kind;
        std::string text;
        int left, top, width, height, weight;
    };
    // Columns after the text are left, top, width, height and font weight. Only the info box is
    // bold, at 700; the buttons leave the weight at 0.
    const Expected expected[] = {
        {Form1->UninstallButton, ControlKind::Button, "Uninstall", 4, 60, 233, 22, 0},
        {Form1->ExitButton, ControlKind::Button, "Exit", 4, 90, 233, 22, 0},
        {Form1->InfoBox, ControlKind::Edit, "\r\nTrovamix Uninstaller\r\n     ! For CD -  Users Only!\r\n", 4, 6, 233,
         47, 700},
    };
    for (const Expected& e : expected) {
        ASSERT_NE(e.control, nullptr);
        EXPECT_EQ(e.control->kind, e.kind) << e.text;
        EXPECT_EQ(e.control->text, e.text);
        EXPECT_EQ(e.control->left, e.left) << e.text;
        EXPECT_EQ(e.control->top, e.top) << e.text;
        EXPECT_EQ(e.control->width, e.width) << e.text;
        EXPECT_EQ(e.control->height, e.height) << e.text;
        EXPECT_TRUE(e.control->hasFont) << e.text;
        EXPECT_EQ(e.control->font.face, "MS Sans Serif") << e.text;
        EXPECT_EQ(e.control->font.height, 8) << e.text;
        EXPECT_EQ(e.control->font.weight, e.weight) << e.text;
    }
    using namespace toolkit;
    // The edit options are compared whole, so an additional option fails, while the flags below
    // are masked and may include others.
    EXPECT_EQ(Form1->InfoBox->editOptions, unsigned{eoNoHScroll | eoNoVScroll | eoMultiline | eoReadonly});
    EXPECT_EQ(Form1->InfoBox->flags & (cfNoBorder | cfCenteredText | cfTransparent),
              cfNoBorder | cfCenteredText | cfTransparent);
}

TEST_F(MainWindow, ExitPostsTheCloseRequestAndDoesNothingElse) {
    // Drops what building the window logged, so that the exact comparison below sees the click
    // alone.
    fake::ClearLog();
    ASSERT_TRUE(fake::Click(Form1->ExitButton));
    EXPECT_EQ(Form1->Window->closeRequests, 1);
    // The list ends at the posted request. A close query or a quit would show up as a further
    // entry, so Exit must leave the closing itself to the message that arrives later.
    EXPECT_THAT(fake::Log(), ElementsAre("click Exit", "post-close Uninstaller"));
}

TEST_F(MainWindow, ACloseRequestWhileNothingRunsEndsTheProgram) {
    fake::ClearLog();
    EXPECT_TRUE(fake::RequestClose(Form1->Window));
    // The entry "quit " ends in a blank because an entry is the operation, a blank and its
    // argument, and here the argument is empty.
    EXPECT_THAT(fake::Log(), ElementsAre("close-query Uninstaller", "quit "));
    EXPECT_TRUE(fake::QueryEndSession()) << "nor is the end of the session put off";
}

// Each form's Exit closes the window it belongs to, whatever the program-wide
// reference holds at that moment, null included.
TEST_F(MainWindow, ExitClosesItsOwnWindowWhateverForm1Holds) {
    // Keeps hold of the first form, as Form1 is about to be pointed elsewhere. The first click
    // happens while Form1 names the other form, the second while it is null. Both must count on
    // the first window, giving 2 and 0.
    MainForm* own = Form1;
    MainForm* other = nullptr;
    BuildMainWindow(other, nullptr);
    Form1 = other;
    ASSERT_TRUE(fake::Click(own->ExitButton));
    Form1 = nullptr;
    ASSERT_TRUE(fake::Click(own->ExitButton));
    EXPECT_EQ(own->Window->closeRequests, 2);
    EXPECT_EQ(other->Window->closeRequests, 0);
}

TEST_F(MainWindow, UninstallRunsTheAction) {
    fake::SetShellAppData("C:\\Roaming");
    fake::MakeFile("C:\\Program\\data\\catalog.ini", "title=T\r\n");
    fake::MakeFile("C:\\Roaming\\Trovamix\\x.txt");
    ASSERT_TRUE(fake::Click(Form1->UninstallButton));
    EXPECT_FALSE(fake::Exists("C:\\Roaming\\Trovamix"));
    EXPECT_THAT(fake::Log("message"), ElementsAre("Uninstaller|Trovamix has been successfully uninstall!"));
    // The window stays open after the uninstall: the action posts no close request of its own.
    EXPECT_EQ(Form1->Window->closeRequests, 0);
}

TEST_F(MainWindow, RunShowsThenDestroysTheWindowAndClearsTheReference) {
    // The pointer is saved because Form1 is null once Run returns. The fake machine still lets the
    // destroyed control's flags be read, which the checks after the run depend on.
    Control* window = Form1->Window;
    bool shownWhileRunning = false;
    // The hook is called from inside Run, the only moment at which the window can be seen shown:
    // it is built hidden and is destroyed by the time Run returns.
    fake::SetRunHook([&](Control* running) {
        shownWhileRunning = running == window && (window->flags & toolkit::cfShown);
    });
    toolkit::Run(Form1->Window);
    EXPECT_EQ(Form1, nullptr) << "freed with the window, the reference cleared";
    EXPECT_TRUE(shownWhileRunning);
    EXPECT_TRUE(window->flags & toolkit::cfDestroyed);
    EXPECT_EQ(toolkit::MainWindow(), nullptr);
}

// ---- Display scale ----------------------------------------------------------

struct DpiRow {
    std::string label;
    int dpi;
    int clientWidth, clientHeight;
    layout::Box uninstall, exit, info;
    int fontHeight;
};

// Derives from FakeTest and not from MainWindow, whose SetUp would build the window before the
// test could choose the DPI.
class MainWindowAtDpi : public FakeTest, public ::testing::WithParamInterface<DpiRow> {
protected:
    void ExpectLaidOutAt(const DpiRow& row) {
        struct Expected {
            Control* control;
            layout::Box box;
            // The weight stands apart from the row because it does not scale: it is 0 or 700 at
            // each DPI, while the font height goes from 8 to 16.
            int weight;
        };
        const Expected expected[] = {{Form1->UninstallButton, row.uninstall, 0},
                                     {Form1->ExitButton, row.exit, 0},
                                     {Form1->InfoBox, row.info, 700}};
        for (const Expected& e : expected) {
            EXPECT_EQ(e.control->left, e.box.left) << e.control->text;
            EXPECT_EQ(e.control->top, e.box.top) << e.control->text;
            EXPECT_EQ(e.control->width, e.box.width) << e.control->text;
            EXPECT_EQ(e.control->height, e.box.height) << e.control->text;
            EXPECT_EQ(e.control->font.face, "MS Sans Serif") << e.control->text;
            EXPECT_EQ(e.control->font.height, row.fontHeight) << e.control->text;
            EXPECT_EQ(e.control->font.weight, e.weight) << e.control->text;
        }
    }
};

// Each base size is multiplied by DPI / 96 and rounded by itself. At 120 DPI the client width 243
// gives 303.75, so 304, and the button width 233 gives 291.25, so 291.
TEST_P(MainWindowAtDpi, StartsWithEverySizeScaledFrom96) {
    const DpiRow& row = GetParam();
    // The DPI has to be set before the build, which is when the sizes are worked out.
    fake::SetDpi(row.dpi);
    BuildMainWindow(Form1, nullptr);
    Control* window = Form1->Window;
    EXPECT_EQ(window->clientWidth, row.clientWidth);
    EXPECT_EQ(window->clientHeight, row.clientHeight);
    EXPECT_TRUE(window->flags & toolkit::cfFixedSize);
    // The size is fixed at the window's outer width and height, not at the client size checked
    // above.
    EXPECT_EQ(window->fixedWidth, window->width);
    EXPECT_EQ(window->fixedHeight, window->height);
    ExpectLaidOutAt(row);
}

// Halves round up: 7.5, 27.5, 112.5 at 120 DPI; 364.5, 178.5 and 70.5 at 144.
INSTANTIATE_TEST_SUITE_P(Scales, MainWindowAtDpi,
                         ::testing::Values(DpiRow{"100 percent", 96, 243, 119, {4, 60, 233, 22}, {4, 90, 233, 22},
                                                  {4, 6, 233, 47}, 8},
                                           DpiRow{"125 percent", 120, 304, 149, {5, 75, 291, 28}, {5, 113, 291, 28},
                                                  {5, 8, 291, 59}, 10},
                                           DpiRow{"150 percent", 144, 365, 179, {6, 90, 350, 33}, {6, 135, 350, 33},
                                                  {6, 9, 350, 71}, 12},
                                           DpiRow{"200 percent", 192, 486, 238, {8, 120, 466, 44},
                                                  {8, 180, 466, 44}, {8, 12, 466, 94}, 16}),
                         LabelName());

// The result is value * dpi / 96, rounded to the nearest whole number with halves going away from
// zero on both sides: -3 at 144 DPI is -4.5 and becomes -5, while 233 at 120 DPI is 291.25 and
// becomes 291.
TEST(LayoutScale, RoundsAsMulDivDoes) {
    EXPECT_EQ(layout::Scale(8, 96), 8);
    EXPECT_EQ(layout::Scale(1, 48), 1) << "a half rounds away from zero";
    EXPECT_EQ(layout::Scale(-1, 48), -1);
    EXPECT_EQ(layout::Scale(-3, 144), -5);
    EXPECT_EQ(layout::Scale(-8, 120), -10);
    EXPECT_EQ(layout::Scale(233, 120), 291);
    EXPECT_EQ(layout::Scale(0, 192), 0);
}

}  // namespace
