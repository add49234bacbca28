// What the user's keys and clicks mean when the program reads them late.
// Portable: the Windows toolkit acts on it, and the tests' in-memory one
// models the same table.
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
// then does with a request made during a run is MainForm's (Unit1.h).
// Input made once the box was on the screen goes to the box, as on any
// window.
#pragma once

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

}  // namespace toolkit
