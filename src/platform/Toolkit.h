// The window toolkit: one top-level window with child controls built in code,
// click events, message boxes, and the run step with its message loop.
#pragma once

#include "platform/Platform.h"
#include "platform/Request.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace toolkit {

struct Control;  // a window or a control; owned by the toolkit

// A click as its event gets it. `madeAt`, on platform::TickCount()'s clock,
// is when the user pressed the key or button, or when the message was
// posted, however long it then waited in the queue or behind a menu; for a
// click another program sends, it is as it arrives. `maker` tells a click
// another program sent (a robot's BM_CLICK) from one the user made (it
// waited in the queue). Either way the sender has had its answer before the
// event runs, so it is never held up by what the event waits for.
struct Click {
    std::uint32_t madeAt = 0;
    Maker maker = Maker::User;
};
using ClickEvent = std::function<void(Control* sender, const Click& click)>;
// Asked at a close request, with when it was made (as a click's); false
// keeps the window open.
using CloseQuery = std::function<bool(std::uint32_t madeAt)>;

struct Font {
    std::string face;
    int height = 0;  // of the character cell, in pixels at 96 DPI
    int weight = 0;  // 0 regular, 700 bold
};

enum EditOptions : unsigned {
    eoNoHScroll = 1,
    eoNoVScroll = 2,
    eoMultiline = 4,
    eoReadonly = 8,
};

// A hidden top-level window (when parent is null) with a caption, the
// resizable frame of a main window and the button-face background.
Control* NewForm(Control* parent, const std::string& caption);
Control* NewButton(Control* parent, const std::string& text);
Control* NewEditBox(Control* parent, unsigned options);

// The window that message boxes take their caption from and whose close
// request ends the program.
void SetMainWindow(Control* window);
Control* MainWindow();

// Sizes, positions and font heights are as at 96 DPI (100 % display scale);
// the toolkit lays them out for the DPI of the window's screen, and again
// when the window moves to a screen of another DPI.
void SetClientSize(Control* window, int width, int height);  // <= 0 keeps
void SetPosition(Control* control, int left, int top);
void SetSize(Control* control, int width, int height);  // <= 0 keeps
void SetFont(Control* control, const Font& font);
void SetText(Control* control, const std::string& text);

void AddDialogFrame(Control* window);
void RemoveMinMaxBoxes(Control* window);
void CenterOnScreen(Control* window);
void FixSize(Control* window);
void ClearBigIcon(Control* window);

void RemoveBorder(Control* edit);
void CenterText(Control* edit);
void MakeTransparent(Control* edit);

void OnClick(Control* button, ClickEvent event);

// Calls `call` from the message loop that runs then, once what is on the
// screen has been drawn (a box just shown is readable first). One call waits
// at a time; a newer one takes its place. It takes no place in the queue,
// so a full queue cannot lose it, and no message another program posts
// makes it.
void CallWhenDrawn(Control* window, std::function<void()> call);
// Freed together with the window.
void AddDisposal(Control* window, std::function<void()> dispose);

// Posts the close request; should the queue refuse it (it is full), the
// request is handled at once instead of being lost.
void PostCloseRequest(Control* window);
// Asked at each close request that reaches the main window (its close box,
// Alt+F4, the system menu, PostCloseRequest, another program's WM_CLOSE).
void OnCloseQuery(Control* window, CloseQuery query);

// While one lives, the program is busy: the wait cursor shows over its
// windows, and the end of the user's session is put off (the system is
// asked to wait, and shows the reason for the window).
class Busy {
public:
    Busy(Control* window, const std::string& reason);
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    ~Busy();

private:
    Control* window_;
};

// An OK box with no owner, captioned like the main window, no icon; the
// text is WTF-8, so a path in it keeps its true characters. Returns once it
// has been dismissed. What waits in the queue is handled before the box
// shows, for at most kQueueHandledMs (why: HandleWhatWaitedBeforeTheBox in
// the Windows toolkit's Loop.cpp); what is left, the box's loop reads, and
// the user's input among it made before the box acts where it was made
// (platform/Input.h; Input.cpp). `shown` is called with the moment the box
// is on the screen, once what other programs sent meanwhile has been
// answered (or, if it never shows, once it has gone).
constexpr unsigned kQueueHandledMs = 1000;
void ShowMessage(const std::string& text, const std::function<void(std::uint32_t shownAt)>& shown);

// Shows the window and runs the message loop until it is closed; the window
// is then destroyed and the reference cleared.
void Run(Control*& window);

}  // namespace toolkit
