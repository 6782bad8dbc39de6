#pragma once
// The line a --lossy change gives on standard error when it stored
// look-alikes or '?' for characters code page 437 lacks, so that a change
// of the text is never silent: `quavsongs: 3 characters code page 437 lacks
// stored: 2 as look-alikes, 1 as "?"`. Empty when it stored none.

#include <string>

#include "platform/text/cp437_conversion.h"

namespace quav {

std::string StandInLine(const Cp437StandIns& standIns);

}  // namespace quav
