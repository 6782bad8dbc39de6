#pragma once
// The few services of the system besides files that the programs above need,
// one file for each system (posix/, windows/).

#include <cstddef>
#include <ctime>
#include <string>

namespace quav {

// Fills `bytes` from the system's source of secure random bytes (at most
// 256 at a time); false when it has none to give.
bool FillRandomBytes(unsigned char* bytes, std::size_t size);

// A write to a pipe or socket whose reader has gone then fails with EPIPE,
// rather than ending the program by a signal (POSIX's SIGPIPE; Windows has
// no such signal and nothing to do).
void ReportBrokenPipesAsErrors();

// The login name of the user running the program, where the system gives one
// (empty where it does not), for the history to say who made a change.
std::string LoginName();

// A moment as the calendar has it, in UTC and in the local zone, by the
// thread-safe calls each system has.
std::tm UtcCalendarTime(std::time_t moment);
std::tm LocalCalendarTime(std::time_t moment);

}  // namespace quav
