#include "platform/errors/system_error_text.h"

#include <locale.h>

#include <cstring>

namespace quav {

// strerror_l with the C locale: the C library's own English table, and safe
// from any thread, where strerror follows LC_MESSAGES and may share a buffer.
std::string SystemErrorText(int error) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (cLocale == static_cast<locale_t>(nullptr)) return "error " + std::to_string(error);
  return strerror_l(error, cLocale);
}

}  // namespace quav
