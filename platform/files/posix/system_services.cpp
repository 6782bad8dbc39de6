/*
 * Wraps POSIX calls for random bytes, broken pipes, the login name and calendar times.
 */
#include "platform/files/system_services.h"

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <csignal>
#include <vector>

namespace quav {

// getentropy gives at most 256 bytes a call and is on Linux and macOS alike.
bool FillRandomBytes(unsigned char* bytes, std::size_t size) {
  return getentropy(bytes, size) == 0;
}

void ReportBrokenPipesAsErrors() { std::signal(SIGPIPE, SIG_IGN); }

std::string LoginName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with `found` null, so both are tested. The name may point into
  // `buffer`; returning a std::string copies it before the buffer goes.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr) {
    return found->pw_name;
  }
  return {};
}

std::tm UtcCalendarTime(std::time_t moment) {
  std::tm calendar{};
  ::gmtime_r(&moment, &calendar);
  return calendar;
}

std::tm LocalCalendarTime(std::time_t moment) {
  std::tm calendar{};
  ::localtime_r(&moment, &calendar);
  return calendar;
}

}  // namespace quav
