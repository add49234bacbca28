// What the user's keys and clicks mean when a result box's own loop reads
// them: portable, so that each toolkit only tells what was typed or clicked,
// where and when, and does what this says.
//
// Windows hands a key to the window that has the focus when the key is
// read, and a click to whatever stands at its point then, not when it was
// typed. A run reads no input, so what the user types or clicks during one
// is read afterwards: before its result box shows, or by the box's own loop
// once the box has the focus and stands where the click was made. Input,
// like every request, is judged by when it was made. Input made before the
// box was on the screen never acts on the box: it acts on the window it was
// made for (the one that had the focus just before the box, or stood at the
// click's point) as it would have, had it been read at once. A close or a
// click it makes is the user's, made when the input was; what the program
// then does with a request made during a run is the run's rule
// (src/RunRule.h). Input made once the box was on the screen goes to the
// box, as on any window.
#pragma once

#include "platform/Request.h"

#include <cstdint>

namespace toolkit {

enum class UserInput {
    AltF4,
    SpaceOnAButton,    // Space while a push button has the focus
    ClickOnAButton,    // the left button pressed and let go on a push button
    ClickOnACloseBox,  // ... on a window's close box
    Other,             // Enter, Esc, Tab, any other key, any other click
};

enum class InputRequest {
    CloseTheWindow,  // its close request
    ClickTheButton,  // its click
    Nothing,         // the window takes no dialog keys, so Enter and Esc press nothing
};

struct InputRule {
    UserInput input;
    InputRequest request;
};

// The rule, once: what input made before a result box showed does.
inline constexpr InputRule kInputMadeBeforeTheBox[] = {
    {UserInput::AltF4, InputRequest::CloseTheWindow},
    {UserInput::SpaceOnAButton, InputRequest::ClickTheButton},
    {UserInput::ClickOnAButton, InputRequest::ClickTheButton},
    {UserInput::ClickOnACloseBox, InputRequest::CloseTheWindow},
    {UserInput::Other, InputRequest::Nothing},
};

constexpr InputRequest RequestOf(UserInput input) {
    // std::find_if is constexpr only from C++20.
    for (const InputRule& rule : kInputMadeBeforeTheBox) {
        // cppcheck-suppress useStlAlgorithm
        if (rule.input == input) return rule.request;
    }
    return InputRequest::Nothing;
}

// Input a result box's loop reads, as the toolkit found it: what it was
// where it was made (a click on another program's window is Other), and
// when it was made.
struct InputReadByTheBox {
    UserInput input;
    std::uint32_t madeAt;
};

// The box, as the loop reading the input stands: on the screen since a
// moment, or not yet.
struct BoxMoment {
    bool onScreen = false;
    std::uint32_t at = 0;
};

struct InputVerdict {
    bool theBoxs;          // made once the box was on the screen: the box takes it
    InputRequest request;  // else: what it asks of the window it was made for
};

// Made after the box came on the screen it is the box's; made before
// (MadeBeforeTheBox), it makes the table's request where it was made.
inline InputVerdict Judge(const InputReadByTheBox& read, const BoxMoment& box) {
    if (box.onScreen && !MadeBeforeTheBox(read.madeAt, box.at)) return {true, InputRequest::Nothing};
    return {false, RequestOf(read.input)};
}

}  // namespace toolkit
