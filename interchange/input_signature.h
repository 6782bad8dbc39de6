#pragma once
// Inputs that are no text in UTF-8 at all, told by how they start: UTF-16
// (its byte order mark) and ZIP archives (an .xlsx or .ods spreadsheet given
// by mistake). Either would otherwise fail on its first row with a message
// about quotes or JSON that says nothing of what to do.

#include <optional>
#include <string>

#include "interchange/buffered_bytes.h"

namespace quav {

// What the input is and how to save it as CSV UTF-8, or none; takes nothing.
std::optional<std::string> ForeignInputProblem(BufferedBytes& in);

}  // namespace quav
