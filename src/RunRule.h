// The rule of a run, in one place: one uninstall at a time, one true result
// box for each, and every request judged by when it was made, not by when
// the program gets to it. The window's handlers (MainForm, Unit1.cpp) hand
// each event here and carry out the decision; the toolkits only report what
// happened and when, and obey.
//
// Why moments: an uninstall holds the window thread (its waits answer only
// what other programs send), so what the user does meanwhile is read
// afterwards, before the box shows or by the box's own loop, perhaps long
// after the box came on the screen (behind a menu the user lingered in, or
// a long queue). A request made before the result was on the screen was
// made during the run, whenever it is read:
// - a close (the close box, Alt+F4, the system menu, Exit, another
//   program's WM_CLOSE) waits until every result box has been dismissed, so
//   that no result goes unread;
// - a click on Uninstall the user made runs once the box is on the screen
//   and drawn, so that the first result can be read; one another program
//   sent starts nothing (it was answered before its run could start);
// - anything made once the box was on the screen acts at once: the box has
//   no owner, and the window stays usable.
// Input the box's own loop reads is judged the same way before it gets
// here (platform/Input.h).
//
// One click's way: the user clicks Uninstall; the toolkit hands the click
// to MainForm::OnUninstallClick with its moment and maker; Take(Uninstall
// clicked) answers StartUninstall; MainForm runs the uninstall and reports
// ResultReady, then shows the box; the toolkit tells BoxOnScreen with the
// moment the box came on the screen (a click kept meanwhile answers
// StartOnceDrawn, and its Drawn answers StartUninstall); the user's OK is
// BoxDismissed, which answers CloseNow where a close was kept.
#pragma once

#include "platform/Request.h"

#include <cstdint>

// What happened, with its moment on platform::TickCount()'s clock.
struct RunEvent {
    enum Kind {
        UninstallClicked,  // by `maker`, made at `at`
        ExitClicked,       // made at `at`
        CloseRequested,    // a close request at the window, made at `at`
        UninstallFailed,   // an error left the uninstall: no box follows
        ResultReady,       // the uninstall's result box is about to be made
        BoxOnScreen,       // that box came on the screen at `at`: the uninstall is over
        Drawn,             // asked for by StartOnceDrawn: the screen has been drawn
        BoxDismissed,      // a result box has been dismissed
    };
    Kind kind;
    std::uint32_t at = 0;
    Maker maker = Maker::User;  // counts for a click on Uninstall only
};

enum class RunDecision {
    Nothing,
    StartUninstall,  // run one now, then tell ResultReady (or UninstallFailed)
    StartOnceDrawn,  // a click kept: tell Drawn once the screen has been drawn
    KeepClose,       // the close waits: a close request is refused, Exit does nothing
    CloseNow,        // the window closes: a close request goes ahead, or one is made
};

class RunRule {
public:
    RunDecision Take(const RunEvent& event);

private:
    // Made before the newest result box not yet dismissed came on the
    // screen (MadeBeforeTheBox), or while an uninstall runs.
    bool MadeDuringARun(std::uint32_t made) const;
    RunDecision KeepClick();
    RunDecision Start();

    bool running_ = false;   // from StartUninstall until its box is on the screen or it fails
    int boxes_ = 0;          // result boxes made or to be made, not yet dismissed
    std::uint32_t newestBoxAt_ = 0;  // when the newest of them came on the screen
    bool clickKept_ = false;   // a click on Uninstall the user made while one ran
    bool drawnAsked_ = false;  // StartOnceDrawn answered, its Drawn not yet told
    bool closeKept_ = false;   // a close made during a run
};
