#include "platform/files/system_services.h"

#include <sys/random.h>
#include <unistd.h>

#include <csignal>

namespace quav {

// getentropy gives at most 256 bytes a call and is on Linux and macOS alike.
bool FillRandomBytes(unsigned char* bytes, std::size_t size) {
  return getentropy(bytes, size) == 0;
}

void ReportBrokenPipesAsErrors() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace quav
