// The window BuildMainWindow puts together, and where its buttons lead.
#include "FakeTest.h"

#include "common/Exceptions.h"

namespace {

using ::testing::ElementsAre;
using toolkit::Control;
using toolkit::ControlKind;

class MainWindow : public FakeTest {
protected:
    void SetUp() override {
        FakeTest::SetUp();
        BuildMainWindow(Form1, nullptr);
    }
};

TEST_F(MainWindow, WindowIsTheFixedMainWindowUninstaller) {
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
    EXPECT_EQ(window->flags & (cfDialogFrame | cfNoMinMaxBoxes | cfCentered | cfFixedSize | cfNoBigIcon),
              cfDialogFrame | cfNoMinMaxBoxes | cfCentered | cfFixedSize | cfNoBigIcon);
    EXPECT_FALSE(window->flags & cfShown) << "built hidden";
    EXPECT_THAT(window->children, ElementsAre(Form1->UninstallButton, Form1->ExitButton, Form1->InfoBox));
}

TEST_F(MainWindow, ControlsHaveTheirTextsPlacesSizesAndFonts) {
    struct Expected {
        Control* control;
        ControlKind kind;
        std::string text;
        int left, top, width, height, weight;
    };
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
    EXPECT_EQ(Form1->InfoBox->editOptions, unsigned{eoNoHScroll | eoNoVScroll | eoMultiline | eoReadonly});
    EXPECT_EQ(Form1->InfoBox->flags & (cfNoBorder | cfCenteredText | cfTransparent),
              cfNoBorder | cfCenteredText | cfTransparent);
}

TEST_F(MainWindow, ExitPostsTheCloseRequestAndDoesNothingElse) {
    fake::ClearLog();
    ASSERT_TRUE(fake::Click(Form1->ExitButton));
    EXPECT_EQ(Form1->Window->closeRequests, 1);
    EXPECT_THAT(fake::Log(), ElementsAre("click Exit", "post-close Uninstaller"));
}

// Each form's Exit closes the window it belongs to, whatever the program-wide
// reference holds at that moment, null included.
TEST_F(MainWindow, ExitClosesItsOwnWindowWhateverForm1Holds) {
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
    fake::SetShellPath("C:\\Roaming");
    fake::MakeFile("C:\\Program\\data\\catalog.ini", "title=T\r\n");
    fake::MakeFile("C:\\Roaming\\Trovamix\\x.txt");
    ASSERT_TRUE(fake::Click(Form1->UninstallButton));
    EXPECT_FALSE(fake::Exists("C:\\Roaming\\Trovamix"));
    EXPECT_THAT(fake::Log("message"), ElementsAre("Uninstaller|Trovamix has been successfully uninstall!"));
    EXPECT_EQ(Form1->Window->closeRequests, 0);
}

TEST_F(MainWindow, RunShowsThenDestroysTheWindowAndClearsTheReference) {
    Control* window = Form1->Window;
    bool shownWhileRunning = false;
    fake::SetRunHook([&](Control* running) {
        shownWhileRunning = running == window && (window->flags & toolkit::cfShown);
    });
    toolkit::Run(Form1->Window);  // frees Form1 with the window
    Form1 = nullptr;
    EXPECT_TRUE(shownWhileRunning);
    EXPECT_TRUE(window->flags & toolkit::cfDestroyed);
    EXPECT_EQ(toolkit::MainWindow(), nullptr);
}

}  // namespace
