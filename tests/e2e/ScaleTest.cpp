// The window at another display scale, in a prefix of its own at 150 %
// (LogPixels 144, register.cmake): every size is given at 96 DPI and scaled
// by MulDiv(size, dpi, 96); a move to a screen of another DPI lays the
// window out afresh.
#include "E2E.h"

#include <initializer_list>

namespace e2e {
namespace {

class Scale : public E2E {
protected:
    void SetUp() override {
        E2E::SetUp();
        HDC screen = GetDC(nullptr);
        const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(144, dpi) << "the screen's DPI (LogPixels of the prefix)";
    }
};

struct ScaledBox {
    int left, top, width, height;
};

struct ScaledLayout {
    int dpi;
    int clientWidth, clientHeight;  // as set, with the resizable frame
    ScaledBox uninstall, exit, info;
    LONG fontHeight;
};

const ScaledLayout kLayoutAt96 = {96, 243, 119, {4, 60, 233, 22}, {4, 90, 233, 22}, {4, 6, 233, 47}, 8};
// 364.5, 178.5 and 70.5 round up.
const ScaledLayout kLayoutAt144 = {144, 365, 179, {6, 90, 350, 33}, {6, 135, 350, 33}, {6, 9, 350, 71}, 12};
const ScaledLayout kLayoutAt192 = {192, 486, 238, {8, 120, 466, 44}, {8, 180, 466, 44}, {8, 12, 466, 94}, 16};

// The outer size that a client area of this size gives with the resizable
// frame at a DPI.
SIZE OuterSizeAt(int dpi, int clientWidth, int clientHeight) {
    RECT rect{0, 0, clientWidth, clientHeight};
    AdjustWindowRectExForDpi(&rect, WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, FALSE,
                             WS_EX_CONTROLPARENT, static_cast<UINT>(dpi));
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

SIZE OuterSizeAt(const ScaledLayout& layout) { return OuterSizeAt(layout.dpi, layout.clientWidth, layout.clientHeight); }

// Control rectangles and fonts, the fonts read through the hook.
void ExpectControlsAt(Program& program, HookQuery& query, const ScaledLayout& layout) {
    const struct {
        const char* name;
        HWND control;
        ScaledBox box;
        LONG weight;
    } controls[] = {{"\"Uninstall\" button", program.uninstallButton, layout.uninstall, 0},
                    {"\"Exit\" button", program.exitButton, layout.exit, 0},
                    {"EDIT", program.infoBox, layout.info, 700}};
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Geometry(c.box.left, c.box.top, c.box.width, c.box.height), GeometryOf(c.control))
            << "in the client area";
        HookReply reply{};
        if (!query.Ask(c.control, reply) || !reply.hasFont) {
            ADD_FAILURE() << "a font (WM_GETFONT) through the hook";
            continue;
        }
        EXPECT_STREQ("MS Sans Serif", reply.font.lfFaceName);
        EXPECT_EQ(layout.fontHeight, reply.font.lfHeight);
        EXPECT_EQ(c.weight, reply.font.lfWeight);
    }
}

TEST_F(Scale, WindowLayout) {
    Program program(MakeCd().exe);
    {
        SCOPED_TRACE("at 144 DPI");
        HookQuery query(program);
        ExpectControlsAt(program, query, kLayoutAt144);
    }
    // Client area 365 x 179 set with the resizable frame, outer size kept
    // when the frame became the dialog frame; centred as at 96 DPI.
    const SIZE expected = OuterSizeAt(kLayoutAt144);
    RECT outer{}, client{}, dialog{0, 0, 0, 0};
    GetWindowRect(program.window, &outer);
    GetClientRect(program.window, &client);
    AdjustWindowRectExForDpi(&dialog, static_cast<DWORD>(GetWindowLongPtrW(program.window, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(program.window, GWL_EXSTYLE)), 144);
    const long width = outer.right - outer.left, height = outer.bottom - outer.top;
    EXPECT_EQ(Format("%ldx%ld", expected.cx, expected.cy), Format("%ldx%ld", width, height))
        << "outer size: 365x179 client with the resizable frame at 144 DPI";
    EXPECT_EQ(Format("%ldx%ld", width - (dialog.right - dialog.left), height - (dialog.bottom - dialog.top)),
              Format("%ldx%ld", client.right, client.bottom))
        << "client size: the outer size less the dialog frame";
    EXPECT_EQ(Format("(%ld,%ld)", (GetSystemMetrics(SM_CXSCREEN) - width) >> 1,
                     (GetSystemMetrics(SM_CYSCREEN) - height) >> 1),
              Format("(%ld,%ld)", outer.left, outer.top))
        << "centred on the screen";
    ExpectExit(program);
}

// Held at its scaled size; edges and corners offer no resizing, as at 96 DPI.
TEST_F(Scale, WindowFixedSize) {
    Program program(MakeCd().exe);
    ExpectHeldAt(program, OuterSizeAt(kLayoutAt144));
    ExpectNoSizingEdges(program);
    ExpectExit(program);
}

TEST_F(Scale, UninstallAndExit) {
    const Cd cd = MakeCd();
    MakeRemovableTree(FreshDataFolder());
    UninstallOnce(cd, [](Program& program, const Box& box, ULONGLONG) { ExpectRemovedWhole(program, box); });
}

// Moved to a 100 % screen and then to a 200 % one, the window takes the
// place the system suggests, is held at that size, and lays its controls
// and fonts out afresh, the old fonts freed.
TEST_F(Scale, DpiChange) {
    Program program(MakeCd().exe);
    {
        HookQuery query(program);
        for (const ScaledLayout* layout : {&kLayoutAt96, &kLayoutAt192}) {
            SCOPED_TRACE(Format("moved to %d DPI", layout->dpi));
            const SIZE size = OuterSizeAt(*layout);
            const RECT suggested{40 + layout->dpi, 30, 40 + layout->dpi + size.cx, 30 + size.cy};
            HookReply reply{};
            ASSERT_TRUE(query.ChangeDpi(program.window, layout->dpi, suggested, reply))
                << "the hook hands over WM_DPICHANGED";
            EXPECT_EQ(0u, reply.staleFonts) << "fonts of the controls from before that still exist";
            RECT outer{};
            GetWindowRect(program.window, &outer);
            EXPECT_EQ(Format("(%ld,%ld)-(%ld,%ld)", suggested.left, suggested.top, suggested.right, suggested.bottom),
                      Format("(%ld,%ld)-(%ld,%ld)", outer.left, outer.top, outer.right, outer.bottom))
                << "the window takes the suggested rectangle";
            ExpectHeldAt(program, size);
            ExpectControlsAt(program, query, *layout);
        }
    }
    const auto why = NotAsItWas(program);
    EXPECT_FALSE(why) << "after the DPI changes the program stays up: " << why.value_or("");
    ExpectExit(program);
}

}  // namespace
}  // namespace e2e
