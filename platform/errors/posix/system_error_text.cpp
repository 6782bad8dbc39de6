#include "platform/errors/system_error_text.h"

#include <locale.h>

#include <cstring>

namespace quav {
namespace {

// strerror_r comes in two forms: the GNU one returns the text, the POSIX one
// fills the buffer and returns 0.
[[maybe_unused]] const char* StrerrorText(const char* text, const char*) { return text; }
[[maybe_unused]] const char* StrerrorText(int, const char* buffer) { return buffer; }

}  // namespace

// strerror_l with the C locale: the C library's own English table, and safe
// from any thread, where strerror follows LC_MESSAGES and may share a buffer.
// Where there is none, strerror_r: the programs never leave the C locale.
std::string SystemErrorText(int error) {
#if QUAV_HAVE_STRERROR_L
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (cLocale != static_cast<locale_t>(nullptr)) return strerror_l(error, cLocale);
#endif
  char buffer[256] = {};
  return StrerrorText(strerror_r(error, buffer, sizeof buffer), buffer);
}

}  // namespace quav
