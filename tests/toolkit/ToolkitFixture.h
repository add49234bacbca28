// What a row of the toolkit contract may make happen while the toolkit's
// loop runs, and what the form it runs on was told. One implementation
// drives the in-memory toolkit (tests/fake/FakeToolkit.cpp) through the
// fake's own calls; the other the real one (src/platform/win32/toolkit/)
// under Wine, through the system's input and messages, as the user and
// other programs make them. Moments are on platform::TickCount()'s clock.
#pragma once

#include "platform/Toolkit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toolkitcontract {

// What the form was told, in turn: a click event or a close query with the
// moment and maker it was handed, or a point the row notes itself.
struct Told {
    std::string what;  // "click", "close", or the row's own
    std::uint32_t at = 0;
    Maker maker = Maker::User;  // of a click
    bool boxOnScreen = false;   // of the row's own: whether a box was on the screen then
};

// A request another program sends: made between when it was sent and when
// the sender had its answer. Known once Run has returned.
struct Sent {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
};

class Fixture {
public:
    virtual ~Fixture() = default;
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // The form, "Toolkit contract" with a button "Go", made with the
    // toolkit: the button's click event and the form's close query note
    // what they are told, and the query keeps the form open.
    toolkit::Control* Form() const { return form_; }
    toolkit::Control* Button() const { return button_; }
    const std::vector<Told>& ToldSoFar() const { return told_; }
    void Note(const std::string& what, std::uint32_t at = 0) { told_.push_back({what, at, Maker::User, BoxOnScreen()}); }

    // Runs the toolkit's loop on the form, `steps` inside it once the form
    // is up; the loop ends once what they made has been handled, and the
    // form is gone.
    virtual void Run(const std::function<void()>& steps) = 0;

    // The user clicks the button, or presses Alt+F4 in the form; the
    // program reads it `lateMs` later (it is busy meanwhile). When it was
    // made.
    virtual std::uint32_t UserClicks(unsigned lateMs) = 0;
    virtual std::uint32_t UserPressesAltF4(unsigned lateMs) = 0;
    // Another program posts the button's click (BM_CLICK) or the form's
    // close request, read `lateMs` later. When it was posted.
    virtual std::uint32_t OtherProgramPostsClick(unsigned lateMs) = 0;
    virtual std::uint32_t OtherProgramPostsClose(unsigned lateMs) = 0;
    // Another program sends the button's click or the form's close request,
    // which the program answers where it next answers what is sent.
    virtual const Sent& OtherProgramSendsClick() = 0;
    virtual const Sent& OtherProgramSendsClose() = 0;

    // For the message box the row asks for next: what happens before it is
    // asked for (and so waits in the queue, or to be answered, then), and
    // once it is on the screen and drawn, after which the user presses its
    // OK. A row says both before each box (nothing, if need be).
    virtual void BeforeTheBox(std::function<void()> step) = 0;
    virtual void WhileTheBoxShows(std::function<void()> step) = 0;
    virtual bool BoxOnScreen() = 0;

protected:
    Fixture() = default;
    // Makes the form; each fixture calls it once its machine is ready.
    void MakeForm();
    // Set once the row's steps are done: the close query then lets the form
    // close, unnoted.
    bool finishing_ = false;

private:
    toolkit::Control* form_ = nullptr;
    toolkit::Control* button_ = nullptr;
    std::vector<Told> told_;
};

constexpr char kFormCaption[] = "Toolkit contract";
constexpr char kButtonText[] = "Go";

// A fresh fixture for one row, on the toolkit this build runs against.
std::unique_ptr<Fixture> NewFixture();

}  // namespace toolkitcontract
