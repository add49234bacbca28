// The main window as a user and the system see it: layout, styles, fonts
// and icons, focus and keys, a size that cannot change.
#include "E2E.h"

namespace e2e {
namespace {

using Window = E2E;

// GetWindowLongPtrW returns a signed, pointer-sized value. The mask keeps the 32 style bits alone,
// so the upper half of a 64-bit result can't upset a comparison or the Hex text.
unsigned long long Style(HWND window) { return static_cast<unsigned long long>(GetWindowLongPtrW(window, GWL_STYLE)) & 0xFFFFFFFF; }
unsigned long long ExStyle(HWND window) {
    return static_cast<unsigned long long>(GetWindowLongPtrW(window, GWL_EXSTYLE)) & 0xFFFFFFFF;
}

// Style bits: all of `required` present, none of `forbidden`.
void ExpectBits(const std::string& what, unsigned long long value, unsigned long long required,
                unsigned long long forbidden) {
    // Comparing the masked value with the whole set, rather than testing for non-zero, makes a
    // partial match fail and shows which bits are left: required 0x00C80000 against a window
    // without WS_SYSMENU leaves 0x00C00000. Passing 0 for either set turns that half of the check
    // off.
    EXPECT_EQ(Hex(required), Hex(value & required)) << what << " " << Hex(value) << " lacks required bits";
    EXPECT_EQ(Hex(0), Hex(value & forbidden)) << what << " " << Hex(value) << " has forbidden bits";
}

TEST_F(Window, Layout) {
    Program program(MakeCd().exe);
    HWND window = program.window;
    EXPECT_EQ("Uninstaller", TextOf(window));
    EXPECT_EQ(nullptr, GetParent(window)) << "the window is top-level";
    EXPECT_EQ("Edit", ClassOf(program.infoBox));
    EXPECT_EQ(kInfoText, TextOf(program.infoBox));
    EXPECT_EQ(Geometry(4, 60, 233, 22), GeometryOf(program.uninstallButton)) << "\"Uninstall\" in the client area";
    EXPECT_EQ(Geometry(4, 90, 233, 22), GeometryOf(program.exitButton)) << "\"Exit\" in the client area";
    EXPECT_EQ(Geometry(4, 6, 233, 47), GeometryOf(program.infoBox)) << "the EDIT in the client area";
    // Two buttons and the EDIT; an extra control fails here even if it is hidden behind another.
    EXPECT_EQ(3u, ChildrenOf(window).size()) << "child controls";

    // Client area: 243 x 119 measured with the resizable frame, outer size
    // kept when the frame became the dialog frame.
    RECT resizable{0, 0, 243, 119};
    // The call grows the rectangle outwards in place, so left and top turn negative and the size
    // has to be taken as a difference. FALSE means no menu bar.
    AdjustWindowRectEx(&resizable, WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, FALSE,
                       WS_EX_CONTROLPARENT);
    const long outerWidth = resizable.right - resizable.left;
    const long outerHeight = resizable.bottom - resizable.top;
    RECT dialog{0, 0, 0, 0};
    // Starting from an empty rectangle leaves the thickness of the frame and caption alone, worked
    // out from the styles the running window really has.
    AdjustWindowRectEx(&dialog, static_cast<DWORD>(Style(window)), FALSE, static_cast<DWORD>(ExStyle(window)));
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const long width = outer.right - outer.left;
    const long height = outer.bottom - outer.top;
    EXPECT_EQ(Format("%ldx%ld", outerWidth, outerHeight), Format("%ldx%ld", width, height))
        << "outer size: 243x119 client with the resizable frame";
    // GetClientRect puts left and top at 0, so right and bottom are the size. If the resizable
    // frame added 16x39 and the dialog frame 6x29, the outer size would be 259x158 and the client
    // area 253x129.
    EXPECT_EQ(Format("%ldx%ld", outerWidth - (dialog.right - dialog.left), outerHeight - (dialog.bottom - dialog.top)),
              Format("%ldx%ld", client.right, client.bottom))
        << "client size: the outer size less the dialog frame";
    EXPECT_TRUE(client.right >= 243 && client.bottom >= 119)
        << "client area at least 243x119: " << client.right << "x" << client.bottom;

    // Centred on the primary screen, halved by a shift.
    const long screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const long screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The shift rounds down where a division would round towards zero, which matters when the
    // window is larger than the screen: -3 >> 1 is -2, but -3 / 2 is -1.
    EXPECT_EQ(Format("(%ld,%ld)", (screenWidth - width) >> 1, (screenHeight - height) >> 1),
              Format("(%ld,%ld)", outer.left, outer.top))
        << "centred on the screen";
    ExpectExit(program);
}

TEST_F(Window, Styles) {
    Program program(MakeCd().exe);
    ExpectBits("window style", Style(program.window),
               WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VISIBLE,
               WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD | WS_DISABLED);
    ExpectBits("window extended style", ExStyle(program.window),
               WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT, 0);
    for (HWND button : {program.uninstallButton, program.exitButton}) {
        const std::string name = "button \"" + TextOf(button) + "\"";
        ExpectBits(name + " style", Style(button), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHLIKE, WS_DISABLED);
        // The button type is a number in the low bits, not a flag, and BS_PUSHBUTTON is 0.
        // ExpectBits would accept any type for it, so the type field is compared as a whole;
        // BS_DEFPUSHBUTTON, which is 1, fails.
        EXPECT_EQ(Hex(BS_PUSHBUTTON), Hex(Style(button) & BS_TYPEMASK)) << name << " type";
        ExpectBits(name + " extended style", ExStyle(button), WS_EX_CONTROLPARENT, 0);
    }
    // Without ES_AUTOHSCROLL a multiline EDIT wraps its text at the right edge. WS_BORDER here and
    // WS_EX_CLIENTEDGE below are both ruled out, as either one would draw a frame.
    ExpectBits("EDIT style", Style(program.infoBox), WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_CENTER,
               WS_BORDER | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP | WS_DISABLED);
    ExpectBits("EDIT extended style", ExStyle(program.infoBox), 0, WS_EX_CLIENTEDGE);
    EXPECT_EQ(0u, GetClassLongPtrW(program.window, GCLP_HICON)) << "window class icon (GCLP_HICON)";
    ExpectExit(program);
}

TEST_F(Window, FontsAndIcon) {
    Program program(MakeCd().exe);
    {
        // The inner block ends the query's life before ExpectExit, while the program is still up.
        HookQuery query(program);
        const struct {
            const char* name;
            HWND control;
            LONG weight;
        } controls[] = {{"\"Uninstall\" button", program.uninstallButton, 0},
                        {"\"Exit\" button", program.exitButton, 0},
                        {"EDIT", program.infoBox, 700}};
        // The expected weights are FW_DONTCARE (0) for the buttons and FW_BOLD (700) for the EDIT.
        for (const auto& control : controls) {
            SCOPED_TRACE(control.name);
            HookReply reply{};
            // ASSERT leaves the test at once; the checks below would otherwise compare a zeroed
            // reply.
            ASSERT_TRUE(query.Ask(control.control, reply)) << "a reply from inside the program";
            ASSERT_TRUE(reply.hasFont) << "a font (WM_GETFONT)";
            EXPECT_STREQ("MS Sans Serif", reply.font.lfFaceName);
            // The sign counts: a positive lfHeight asks for a cell height, a negative one for a
            // character height, so -8 would be a different font.
            EXPECT_EQ(8, reply.font.lfHeight);
            EXPECT_EQ(control.weight, reply.font.lfWeight);
            EXPECT_EQ(0, reply.font.lfWidth);
            EXPECT_EQ(DEFAULT_CHARSET, reply.font.lfCharSet);
            EXPECT_EQ(0, reply.font.lfItalic | reply.font.lfUnderline | reply.font.lfStrikeOut);
        }
        HookReply reply{};
        ASSERT_TRUE(query.Ask(program.window, reply)) << "the window: a reply from inside the program";
        EXPECT_EQ(0u, reply.bigIcon) << "WM_GETICON ICON_BIG in-process";
        EXPECT_EQ(0u, reply.smallIcon) << "WM_GETICON ICON_SMALL in-process";
        EXPECT_EQ(0u, reply.classIcon) << "the class icon in-process";
        EXPECT_EQ(0u, reply.hasFont) << "WM_GETFONT: the window itself has no font";
    }
    ExpectExit(program);
}

TEST_F(Window, FocusAndKeys) {
    const Cd cd = MakeCd();
    MakeFile(FreshDataFolder() + "\\keep.txt", "keep");
    Program program(cd.exe);
    // The window can exist before the focus has settled. The result of the wait is dropped because
    // the next line reads the focus again and reports a mismatch.
    WaitFor([&] { return program.Focus() == program.uninstallButton; }, 3000);
    EXPECT_EQ(program.uninstallButton, program.Focus()) << "the focus after the start is on \"Uninstall\"";
    const struct {
        UINT vk;
        const char* name;
    } keys[] = {{VK_TAB, "Tab"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Escape"}, {VK_TAB, "Tab again"}};
    // Both buttons have WS_TABSTOP, yet Tab must not move the focus: tab stops take effect only
    // through dialog key handling such as IsDialogMessage. The second Tab repeats the check after
    // Enter and Escape.
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        program.Type(key.vk);
        // An empty result means nothing changed; otherwise it holds the reason, which goes into
        // the failure text.
        const auto why = NotAsItWas(program);
        EXPECT_FALSE(why) << "the program stays up as it was: " << why.value_or("");
        EXPECT_EQ(program.uninstallButton, program.Focus()) << "the focus stays on \"Uninstall\"";
    }
    EXPECT_TRUE(Exists(DataFolder() + "\\keep.txt")) << "the keys leave the data folder alone";
    ExpectExit(program);
}

TEST_F(Window, FixedSize) {
    Program program(MakeCd().exe);
    RECT outer{};
    GetWindowRect(program.window, &outer);
    // The size to hold is read from the running window, so this test doesn't depend on frame
    // metrics; Layout checks the size itself.
    ExpectHeldAt(program, SIZE{outer.right - outer.left, outer.bottom - outer.top});
    ExpectNoSizingEdges(program);
    ExpectExit(program);
}

}  // namespace
}  // namespace e2e
