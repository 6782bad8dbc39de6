#include "platform/files/system_services.h"

// windows.h first: the other Windows headers use its types.
#include <windows.h>

#include <bcrypt.h>
#include <lmcons.h>

#include "platform/files/windows/system_library.h"
#include "platform/text/windows/wide_text.h"

namespace quav {

// bcrypt.dll and advapi32.dll are loaded when first needed (system_library.h).
bool FillRandomBytes(unsigned char* bytes, std::size_t size) {
  static const bool loaded = LoadSystemLibrary("bcrypt.dll");
  return loaded && BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size),
                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

void ReportBrokenPipesAsErrors() {}

std::string LoginName() {
  wchar_t name[UNLEN + 1];
  DWORD size = UNLEN + 1;
  static const bool loaded = LoadSystemLibrary("advapi32.dll");
  if (!loaded || !GetUserNameW(name, &size) || size == 0) return {};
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
