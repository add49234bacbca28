// Shared between the fake's own sources; not for tests.
#pragma once

#include <cstdint>
#include <string>

namespace fake::detail {

void Record(const std::string& op, const std::string& arg, bool ok = true);
void ResetToolkit();
void ResetSystem();
// Moves the fake clock on, letting holders go whose time has come.
void Advance(std::uint32_t ms);

}  // namespace fake::detail
