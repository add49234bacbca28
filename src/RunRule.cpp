#include "RunRule.h"

bool RunRule::MadeDuringARun(std::uint32_t made) const {
    return running_ || (boxes_ > 0 && MadeBeforeTheBox(made, newestBoxAt_));
}

RunDecision RunRule::Start() {
    running_ = true;
    return RunDecision::StartUninstall;
}

// A click kept while a run goes on waits for its box; with the box up it
// runs once that box has been drawn, so that it can be read first.
RunDecision RunRule::KeepClick() {
    if (running_) {
        clickKept_ = true;
        return RunDecision::Nothing;
    }
    if (drawnAsked_) return RunDecision::Nothing;
    drawnAsked_ = true;
    return RunDecision::StartOnceDrawn;
}

RunDecision RunRule::Take(const RunEvent& event) {
    switch (event.kind) {
    case RunEvent::UninstallClicked:
        if (!MadeDuringARun(event.at)) return Start();
        return event.maker == Maker::User ? KeepClick() : RunDecision::Nothing;
    case RunEvent::ExitClicked:
    case RunEvent::CloseRequested:
        if (!MadeDuringARun(event.at)) return RunDecision::CloseNow;
        closeKept_ = true;
        return RunDecision::KeepClose;
    case RunEvent::UninstallFailed: running_ = false; return RunDecision::Nothing;
    case RunEvent::ResultReady: ++boxes_; return RunDecision::Nothing;
    case RunEvent::BoxOnScreen:
        running_ = false;
        newestBoxAt_ = event.at;
        if (!clickKept_) return RunDecision::Nothing;
        clickKept_ = false;
        return KeepClick();
    case RunEvent::Drawn:
        if (!drawnAsked_) return RunDecision::Nothing;  // no click was kept for it
        drawnAsked_ = false;
        // Another uninstall started before the screen was drawn: the click
        // waits for that one's box.
        return running_ ? KeepClick() : Start();
    case RunEvent::BoxDismissed:
        if (boxes_ > 0) --boxes_;
        // Every result has been read: a close kept till now goes ahead.
        if (!closeKept_ || boxes_ > 0) return RunDecision::Nothing;
        closeKept_ = false;
        return RunDecision::CloseNow;
    }
    return RunDecision::Nothing;
}
