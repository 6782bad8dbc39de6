#pragma once
// Song texts as the file stores them (CP437 bytes, already unscrambled) and
// as UTF-8 for text files, through the same table quavedit shows them with.
// Every byte 1..255 becomes its CP437 character, control bytes as their
// glyphs, so a text goes out and comes back byte for byte. A 0 byte has no
// glyph of its own and travels as U+2400 SYMBOL FOR NULL.

#include <string>
#include <string_view>

namespace quav {

inline constexpr char32_t kStoredNullSymbol = 0x2400;

std::string StoredToUtf8(std::string_view cp437);
void AppendStoredAsUtf8(std::string& out, std::string_view cp437);

struct StoredTextResult {
  std::string bytes;
  // Empty when the whole text converted; else the first thing that did not
  // ("invalid UTF-8", "character U+20AC has no CP437 form"). `bytes` then
  // holds '?' where that happened.
  std::string problem;
};

// U+2400 becomes byte 0; ASCII (control characters included) its own byte;
// any other character its CP437 code. A character CP437 lacks is a problem,
// unless `lossy`, which stores '?' for it as quavedit does for typed text.
// Invalid UTF-8 is always a problem.
StoredTextResult Utf8ToStored(std::string_view utf8, bool lossy);
// The same, appending to `stored` and setting `problem` (when it is empty)
// instead of returning a new result: for a caller that converts many texts.
void AppendUtf8AsStored(std::string& stored, std::string& problem, std::string_view utf8,
                        bool lossy);

}  // namespace quav
