// A request as the toolkits hand it to the program: who made it and when,
// and the one rule that sets it against a box's moment on the screen. The
// run's rule (src/RunRule.h) and the rule for input a box's loop reads
// (platform/Input.h) both judge by it.
#pragma once

#include "platform/Platform.h"

#include <cstdint>

// Who made a request.
enum class Maker { User, OtherProgram };

// Whether something made at `made` counts as made before a box that came
// on the screen at `boxOnScreenAt`, both on platform::TickCount()'s clock.
// A tie counts as before: nobody answers a box in the moment it appears.
inline bool MadeBeforeTheBox(std::uint32_t made, std::uint32_t boxOnScreenAt) {
    return platform::NoLaterThan(made, boxOnScreenAt);
}
