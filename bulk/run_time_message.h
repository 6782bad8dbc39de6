#pragma once
// A failed file operation as quavsongs reports it: one line,
// "quavsongs: LOCATION: WHAT (error N)", N being the DOS code quavedit would
// stop with.

#include <string>

#include "platform/errors/run_time_error.h"

namespace quav {

std::string RunTimeErrorLine(const RunTimeError& error);

}  // namespace quav
