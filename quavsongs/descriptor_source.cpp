/*
 * Forwards reads to the file system; a negative result is raised as a run-time error with its sign
 * turned.
 */
#include "quavsongs/descriptor_source.h"

#include "platform/errors/run_time_error.h"

namespace quav {

std::size_t DescriptorSource::Read(char* buffer, std::size_t size) {
  const long got = files_.Read(fd_, buffer, size);
  if (got < 0) RaiseRunTimeError(kReadPastEnd, location_, static_cast<int>(-got));
  return static_cast<std::size_t>(got);
}

}  // namespace quav
