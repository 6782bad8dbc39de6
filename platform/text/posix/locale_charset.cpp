// Whether the terminal takes UTF-8, from the user's locale.

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/ascii_text.h"
#include "platform/text/code_page.h"

namespace quav {
namespace {

bool NamesUtf8(std::string_view name) {
  std::string lower;
  for (char c : name) {
    if (c != '-' && c != '_') lower.push_back(LowerAscii(c));
  }
  return lower.find("utf8") != std::string::npos;
}

// When the named locale is not installed, setlocale fails; the variables
// still say which charset the terminal was set up for.
bool EnvironmentNamesUtf8() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return NamesUtf8(value);
  }
  return false;
}

}  // namespace

bool LocaleIsUtf8() {
  const char* current = std::setlocale(LC_ALL, nullptr);
  std::string saved = current != nullptr ? current : "C";
  bool utf8 = std::setlocale(LC_ALL, "") != nullptr ? NamesUtf8(nl_langinfo(CODESET))
                                                    : EnvironmentNamesUtf8();
  std::setlocale(LC_ALL, saved.c_str());
  return utf8;
}

}  // namespace quav
