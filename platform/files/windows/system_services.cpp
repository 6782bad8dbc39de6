#include "platform/files/system_services.h"

// windows.h first: the other Windows headers use its types.
#include <windows.h>

#include <bcrypt.h>
#include <lmcons.h>

#include "platform/text/windows/wide_text.h"

namespace quav {

bool FillRandomBytes(unsigned char* bytes, std::size_t size) {
  return BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

void ReportBrokenPipesAsErrors() {}

std::string LoginName() {
  wchar_t name[UNLEN + 1];
  DWORD size = UNLEN + 1;
  if (!GetUserNameW(name, &size) || size == 0) return {};
  return Utf8FromWide(std::wstring_view(name, size - 1));  // size counts the final nul
}

// The C runtime's _s forms take their arguments the other way round.
std::tm UtcCalendarTime(std::time_t moment) {
  std::tm calendar{};
  gmtime_s(&calendar, &moment);
  return calendar;
}

std::tm LocalCalendarTime(std::time_t moment) {
  std::tm calendar{};
  localtime_s(&calendar, &moment);
  return calendar;
}

}  // namespace quav
