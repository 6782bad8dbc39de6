#pragma once
// A failed file operation as quavsongs reports it: one line,
// "quavsongs: LOCATION: WHAT" in the system's standard wording
// ("No such file or directory").

#include <string>

#include "platform/errors/run_time_error.h"

namespace quav {

std::string RunTimeErrorLine(const RunTimeError& error);

}  // namespace quav
