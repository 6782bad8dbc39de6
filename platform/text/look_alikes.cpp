#include "platform/text/look_alikes.h"

#include <algorithm>
#include <array>

namespace quav {
namespace {

struct LookAlike {
  char32_t ch;
  std::string_view plain;
};

// Sorted by character. Only marks whose plain form reads the same; letters
// and symbols with a meaning of their own (€, ™) have none.
constexpr std::array<LookAlike, 31> kLookAlikes = {{
    {0x00B4, "'"},    // acute accent, used as an apostrophe
    {0x02B9, "'"},    // modifier letter prime
    {0x02BB, "'"},    // modifier letter turned comma
    {0x02BC, "'"},    // modifier letter apostrophe
    {0x02C6, "^"},    // modifier letter circumflex
    {0x02DC, "~"},    // small tilde
    {0x2002, " "},    // en space
    {0x2003, " "},    // em space
    {0x2009, " "},    // thin space
    {0x200A, " "},    // hair space
    {0x2010, "-"},    // hyphen
    {0x2011, "-"},    // non-breaking hyphen
    {0x2012, "-"},    // figure dash
    {0x2013, "-"},    // en dash
    {0x2014, "-"},    // em dash
    {0x2015, "-"},    // horizontal bar
    {0x2018, "'"},    // left single quotation mark
    {0x2019, "'"},    // right single quotation mark
    {0x201A, "'"},    // single low-9 quotation mark
    {0x201B, "'"},    // single high-reversed-9 quotation mark
    {0x201C, "\""},   // left double quotation mark
    {0x201D, "\""},   // right double quotation mark
    {0x201E, "\""},   // double low-9 quotation mark
    {0x201F, "\""},   // double high-reversed-9 quotation mark
    {0x2026, "..."},  // horizontal ellipsis
    {0x2032, "'"},    // prime
    {0x2033, "\""},   // double prime
    {0x2039, "<"},    // single left-pointing angle quotation mark
    {0x203A, ">"},    // single right-pointing angle quotation mark
    {0x2212, "-"},    // minus sign
    {0x2215, "/"},    // division slash
}};

static_assert(std::is_sorted(kLookAlikes.begin(), kLookAlikes.end(),
                             [](const LookAlike& a, const LookAlike& b) { return a.ch < b.ch; }));

}  // namespace

std::string_view Cp437LookAlike(char32_t ch) {
  const auto found =
      std::lower_bound(kLookAlikes.begin(), kLookAlikes.end(), ch,
                       [](const LookAlike& entry, char32_t c) { return entry.ch < c; });
  if (found == kLookAlikes.end() || found->ch != ch) return {};
  return found->plain;
}

}  // namespace quav
