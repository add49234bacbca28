// Shared between the fake's own sources; not for tests.
#pragma once

#include <string>

namespace fake::detail {

void Record(const std::string& op, const std::string& arg, bool ok = true);
void ResetToolkit();
void ResetSystem();

}  // namespace fake::detail
