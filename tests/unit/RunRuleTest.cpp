// The rule of a run, as a table: what happens, in order, with its moment and
// maker, and what the rule decides each time. And the rule for input a
// result box's loop reads (platform/Input.h).
#include "RunRule.h"

#include "LabelName.h"
#include "platform/Input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using D = RunDecision;

// Pairs what happens with what the rule must answer at that point, so that a case reads as a
// script from top to bottom.
struct Step {
    // Filled by position as kind, moment and maker; what a helper leaves out takes the value
    // RunEvent gives it.
    RunEvent event;
    RunDecision decision;
};

// The steps, as the table reads them.
Step Click(std::uint32_t at, D decision) { return {{RunEvent::UninstallClicked, at, Maker::User}, decision}; }
// The maker matters during a run: the user's click is kept for later, while one sent by another
// program is dropped. With nothing running, or once the box is on the screen, both start an
// uninstall at once.
Step SentClick(std::uint32_t at, D decision) {
    return {{RunEvent::UninstallClicked, at, Maker::OtherProgram}, decision};
}
Step Exit(std::uint32_t at, D decision) { return {{RunEvent::ExitClicked, at}, decision}; }
// Unlike a click on Uninstall, an Exit sent by another program is expected to fare as the user's
// own does: CloseNow when idle, KeepClose during a run.
Step SentExit(std::uint32_t at, D decision) { return {{RunEvent::ExitClicked, at, Maker::OtherProgram}, decision}; }
// The moment is when the close was made, not when it is read. One made at 3000 and read after a
// box that came up at 5000 is still kept until that box is dismissed.
Step Close(std::uint32_t at, D decision) { return {{RunEvent::CloseRequested, at}, decision}; }
// Ends the run without a box, so a close made afterwards has nothing to wait for and goes ahead.
Step Failed() { return {{RunEvent::UninstallFailed}, D::Nothing}; }
// The result being ready does not end the run: a close made at 4500, after this step but before
// the box shows at 5000, is still kept.
Step Ready() { return {{RunEvent::ResultReady}, D::Nothing}; }
// Its moment divides the requests: one made at 5000 or earlier belongs to the run, one made at
// 5001 comes after the box. The answer is StartOnceDrawn when a click was kept and no other
// uninstall is running.
Step OnScreen(std::uint32_t at, D decision = D::Nothing) { return {{RunEvent::BoxOnScreen, at}, decision}; }
// A kept click starts its uninstall here and not at OnScreen, so the first result is painted
// before new work begins. With no click kept, or while another uninstall runs, the answer is
// Nothing.
Step Drawn(D decision) { return {{RunEvent::Drawn}, decision}; }
// A kept close is carried out when the last box goes. With two boxes up, the first dismissal
// answers Nothing and the second CloseNow.
Step Dismissed(D decision = D::Nothing) { return {{RunEvent::BoxDismissed}, decision}; }

// Turns decisions into words, so a failed step shows "KeepClose" rather than a number. Leaving out
// a default label lets compilers that check for it warn when a new decision has no name here.
std::string Name(RunDecision decision) {
    switch (decision) {
    case D::Nothing: return "Nothing";
    case D::StartUninstall: return "StartUninstall";
    case D::StartOnceDrawn: return "StartOnceDrawn";
    case D::KeepClose: return "KeepClose";
    case D::CloseNow: return "CloseNow";
    }
    // Reached only by a value that none of the names above covers.
    return "?";
}

struct RunCase {
    const char* label;
    std::vector<Step> steps;
};

// GoogleTest finds this through the type's namespace and uses it to show the parameter; without it
// a failure would print the bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.label; }

class RunRuleTable : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunRuleTable, DecidesEachRequestByWhenItWasMade) {
    // One rule lives through the whole case, since each answer depends on the steps before it: the
    // runs, boxes and kept requests so far.
    RunRule rule;
    const std::vector<Step>& steps = GetParam().steps;
    // The loop goes on after a mismatch. A wrong decision can upset the steps that follow, so the
    // first step reported, counted from 1, is the one to look at.
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(Name(rule.Take(steps[i].event)), Name(steps[i].decision)) << "step " << i + 1;
}

// An uninstall started at 1000 whose box comes on the screen at 5000.
const std::vector<Step> kFirstRun = {Click(1000, D::StartUninstall), Ready(), OnScreen(5000)};

// Takes the first list by value, so kFirstRun stays as it is for the other cases. The result can
// be passed on again, as the case that puts a step before the first run does.
std::vector<Step> After(std::vector<Step> before, const std::vector<Step>& more) {
    before.insert(before.end(), more.begin(), more.end());
    return before;
}

// 2^31 ms of uptime is 24.9 days; the clock wraps after 49.7.
constexpr std::uint32_t kPastHalf = 0x80000010u;

// Moments must be compared across the clock's wrap. In the last case the box shows at 0xFFFFFF00:
// a close at 0xFFFFFE80 is 128 ms earlier and kept, while one at 0x10 is 272 ms later and goes
// ahead, though its number is smaller. When idle there is no moment to compare with, so a close
// goes ahead even past half the clock's range. The same holds after the last dismissal: a close
// made at 4000 goes ahead then, although the box came up at 5000.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunRuleTable,
    ::testing::Values(
        // ---- Nothing runs
        RunCase{"idle, Exit and a close go ahead at once", {Exit(10, D::CloseNow), Close(20, D::CloseNow)}},
        RunCase{"idle past 24.9 days of uptime, Exit and a close go ahead at once",
                {Exit(kPastHalf, D::CloseNow), Close(0xFFFFFFF0u, D::CloseNow), SentExit(kPastHalf, D::CloseNow)}},
        RunCase{"idle, a sent click starts an uninstall as the user's does", {SentClick(10, D::StartUninstall)}},
        RunCase{"one click, one uninstall, one box", After(kFirstRun, {Dismissed()})},
        RunCase{"once the box has been dismissed, a close goes ahead", After(kFirstRun, {Dismissed(), Close(4000, D::CloseNow)})},

        // ---- A click on Uninstall made during a run
        RunCase{"the user's click made mid-run runs once the first box is drawn",
                {Click(1000, D::StartUninstall), Click(2000, D::Nothing), Ready(), OnScreen(5000, D::StartOnceDrawn),
                 Drawn(D::StartUninstall), Ready(), OnScreen(6000), Dismissed(), Dismissed()}},
        RunCase{"the user's click made mid-run and read once the box shows (behind a long queue, a menu)",
                After(kFirstRun, {Click(3000, D::StartOnceDrawn), Drawn(D::StartUninstall)})},
        RunCase{"a click at the moment the box came on the screen counts as made before it",
                After(kFirstRun, {Click(5000, D::StartOnceDrawn)})},
        RunCase{"several clicks kept make one more uninstall",
                {Click(1000, D::StartUninstall), Click(2000, D::Nothing), Click(3000, D::Nothing), Ready(),
                 OnScreen(5000, D::StartOnceDrawn), Click(4000, D::Nothing), Drawn(D::StartUninstall), Ready(),
                 OnScreen(6000, D::Nothing), Drawn(D::Nothing)}},
        RunCase{"a click another program sent mid-run starts nothing",
                {Click(1000, D::StartUninstall), SentClick(2000, D::Nothing), Ready(), SentClick(4000, D::Nothing),
                 OnScreen(5000, D::Nothing), Drawn(D::Nothing)}},
        RunCase{"a click made once the box is on the screen starts an uninstall at once",
                After(kFirstRun, {Click(5001, D::StartUninstall), SentClick(5002, D::Nothing)})},
        RunCase{"a click another program sends once the box is on the screen starts one at once",
                After(kFirstRun, {SentClick(6000, D::StartUninstall)})},
        // The kept click waited for its box; another uninstall started
        // before that box was drawn: the click waits for that one's.
        RunCase{"a kept click is not lost when another uninstall starts before its box is drawn",
                {Click(1000, D::StartUninstall), Click(2000, D::Nothing), Ready(), OnScreen(5000, D::StartOnceDrawn),
                 Click(5100, D::StartUninstall), Drawn(D::Nothing), Ready(), OnScreen(6000, D::StartOnceDrawn),
                 Drawn(D::StartUninstall)}},
        RunCase{"a kept click whose box is drawn after another uninstall's box runs then",
                {Click(1000, D::StartUninstall), Click(2000, D::Nothing), Ready(), OnScreen(5000, D::StartOnceDrawn),
                 Click(5100, D::StartUninstall), Ready(), OnScreen(6000, D::Nothing), Drawn(D::StartUninstall)}},
        // Only the toolkit's own call reports Drawn; a timer message another
        // program posts to the window reaches no rule, and one that did would
        // find no click kept.
        RunCase{"a drawn call no click asked for starts nothing",
                After({Drawn(D::Nothing)}, After(kFirstRun, {Drawn(D::Nothing), Dismissed(), Drawn(D::Nothing)}))},

        // ---- A close made during a run
        RunCase{"a close made mid-run waits until the box is dismissed",
                {Click(1000, D::StartUninstall), Close(2000, D::KeepClose), Ready(), OnScreen(5000),
                 Dismissed(D::CloseNow)}},
        RunCase{"Exit clicked or sent mid-run waits until the box is dismissed",
                {Click(1000, D::StartUninstall), Exit(2000, D::KeepClose), SentExit(2100, D::KeepClose), Ready(),
                 OnScreen(5000), Dismissed(D::CloseNow)}},
        RunCase{"a close sent while the box is being made waits",
                {Click(1000, D::StartUninstall), Ready(), Close(4500, D::KeepClose), OnScreen(5000),
                 Dismissed(D::CloseNow)}},
        RunCase{"a close made mid-run and read once the box shows waits",
                After(kFirstRun, {Close(3000, D::KeepClose), Exit(4000, D::KeepClose), Dismissed(D::CloseNow)})},
        RunCase{"a close at the moment the box came on the screen waits", After(kFirstRun, {Close(5000, D::KeepClose)})},
        RunCase{"a close made once the box is on the screen goes ahead at once",
                After(kFirstRun, {Close(5001, D::CloseNow), Exit(5002, D::CloseNow), Dismissed(D::Nothing)})},
        RunCase{"a close kept is made once, when the box is dismissed",
                {Click(3000, D::StartUninstall), Close(3500, D::KeepClose), Close(3600, D::KeepClose), Ready(),
                 OnScreen(5000), Dismissed(D::CloseNow), Click(5100, D::StartUninstall), Ready(), OnScreen(6000),
                 Dismissed(D::Nothing), Close(6100, D::CloseNow)}},

        // ---- Two boxes
        RunCase{"a close made during a second run waits for both boxes",
                After(kFirstRun, {Click(6000, D::StartUninstall), Exit(6500, D::KeepClose), Ready(), OnScreen(7000),
                                  Dismissed(D::Nothing), Dismissed(D::CloseNow)})},
        RunCase{"a close made during the second run and read once its box is dismissed still waits for the first",
                After(kFirstRun, {Click(6000, D::StartUninstall), Ready(), OnScreen(7000), Dismissed(),
                                  Close(6800, D::KeepClose), Close(7100, D::CloseNow), Dismissed(D::CloseNow)})},

        // ---- An uninstall that fails, the clock's wrap
        RunCase{"an uninstall an error left is over: a close then goes ahead",
                {Click(1000, D::StartUninstall), Failed(), Close(2000, D::CloseNow), Click(2500, D::StartUninstall)}},
        RunCase{"the clock wraps while a box is up",
                {Click(0xFFFFFE00u, D::StartUninstall), Ready(), OnScreen(0xFFFFFF00u),
                 Close(0xFFFFFE80u, D::KeepClose), Close(0x00000010u, D::CloseNow), Dismissed(D::CloseNow)}}),
    LabelName());

// ---- Input a result box's loop reads -----------------------------------------

using toolkit::BoxMoment;
using toolkit::InputRequest;
using toolkit::UserInput;

// One input, the moment it was made and the state of the box, with the verdict expected for them.
struct InputCase {
    const char* label;
    UserInput input;
    std::uint32_t madeAt;
    BoxMoment box;
    // True when the input was made after the box came on the screen and is left to it; false when
    // it has to act on the window it was made for.
    bool theBoxs;
    // Checked only when theBoxs is false. The cases that belong to the box put Nothing here just
    // to fill the place.
    InputRequest request;
};

void PrintTo(const InputCase& c, std::ostream* out) { *out << c.label; }

class InputReadByTheBoxTable : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputReadByTheBoxTable, MadeBeforeTheBoxActsWhereItWasMade) {
    const InputCase& c = GetParam();
    // Judge gets all it needs as arguments, so unlike the steps of a run these cases do not depend
    // on one another.
    const toolkit::InputVerdict verdict = toolkit::Judge({c.input, c.madeAt}, c.box);
    EXPECT_EQ(verdict.theBoxs, c.theBoxs);
    // When the input is the box's, there is no request to the window behind it to compare.
    if (!c.theBoxs) {
        // Compared as numbers, which GoogleTest can print when they differ.
        EXPECT_EQ(static_cast<int>(verdict.request), static_cast<int>(c.request));
    }
}

// With the box not yet on the screen, the 0 must not be used as a moment: input made at 4000 is
// later than 0 and yet counts as made before the box.
constexpr BoxMoment kBeingMade{false, 0};
// The border is the same as in the rule of a run: input at 5000 still counts as before, input at
// 5001 is the box's.
constexpr BoxMoment kOnScreenAt5000{true, 5000};

// Made before the box, Alt F4 and a click on a close box both ask to close the window, and Space
// and a click on a button both ask for that button. Other input, Enter among it, asks for nothing.
// The last two cases cross the clock's wrap: 0x10 is 32 ms after a box at 0xFFFFFFF0, and
// 0xFFFFFF00 is 272 ms before a box at 0x10, so comparing the bare numbers would get both wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputReadByTheBoxTable,
    ::testing::Values(
        InputCase{"Alt F4 made while the box is being made closes the window", UserInput::AltF4, 4000, kBeingMade,
                  false, InputRequest::CloseTheWindow},
        InputCase{"Space on a button made before the box clicks it", UserInput::SpaceOnAButton, 4000, kOnScreenAt5000,
                  false, InputRequest::ClickTheButton},
        InputCase{"a click on a button made before the box clicks it", UserInput::ClickOnAButton, 4000,
                  kOnScreenAt5000, false, InputRequest::ClickTheButton},
        InputCase{"a click on the close box made before the box closes that window", UserInput::ClickOnACloseBox,
                  4000, kOnScreenAt5000, false, InputRequest::CloseTheWindow},
        InputCase{"Enter made before the box presses nothing, and never the box's OK", UserInput::Other, 4000,
                  kOnScreenAt5000, false, InputRequest::Nothing},
        InputCase{"input made at the moment the box came on the screen counts as before", UserInput::SpaceOnAButton,
                  5000, kOnScreenAt5000, false, InputRequest::ClickTheButton},
        InputCase{"Alt F4 made once the box is on the screen is the box's", UserInput::AltF4, 5001, kOnScreenAt5000,
                  true, InputRequest::Nothing},
        InputCase{"Space made once the box is on the screen is the box's", UserInput::SpaceOnAButton, 6000,
                  kOnScreenAt5000, true, InputRequest::Nothing},
        InputCase{"a click made once the box is on the screen is the box's", UserInput::ClickOnAButton, 6000,
                  kOnScreenAt5000, true, InputRequest::Nothing},
        InputCase{"made after the box across the clock's wrap, it is the box's", UserInput::AltF4, 0x10,
                  BoxMoment{true, 0xFFFFFFF0u}, true, InputRequest::Nothing},
        InputCase{"made before the box across the clock's wrap, it acts where it was made", UserInput::AltF4,
                  0xFFFFFF00u, BoxMoment{true, 0x10}, false, InputRequest::CloseTheWindow}),
    LabelName());

}  // namespace
