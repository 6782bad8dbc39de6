// Whether the terminal takes UTF-8: on Windows always. A console is written
// through its wide calls, which take any character whatever its code page,
// and a file or pipe gets UTF-8, as the program's manifest makes it the
// process's code page too.

#include "platform/text/code_page.h"

namespace quav {

bool LocaleIsUtf8() { return true; }

}  // namespace quav
