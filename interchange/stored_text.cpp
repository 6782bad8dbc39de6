/*
 * Converts song texts between CP437 bytes and UTF-8. Both directions take a short path for plain
 * ASCII and go to the code page table for the rest, with byte 0 and U+2400 exchanged outside the
 * table. StoredToUtf8 and Utf8ToStored are wrappers that supply a fresh string to the appending
 * forms.
 */
#include "interchange/stored_text.h"

#include <cstdio>

#include "interchange/byte_block.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

std::string NoFormProblem(char32_t ch) {
  char text[48];
  std::snprintf(text, sizeof text, "character U+%04X has no CP437 form", static_cast<unsigned>(ch));
  return text;
}

}  // namespace

void AppendStoredAsUtf8(std::string& out, std::string_view cp437) {
  for (char c : cp437) {
    auto code = static_cast<unsigned char>(c);
    if (code < 0x80 && code >= 0x20 && code != 0x7F) {
      out.push_back(c);  // the common case, without the table
    } else {
      AppendUtf8(out, code == 0 ? kStoredNullSymbol : Cp437ToUnicode(code));
    }
  }
}

std::string StoredToUtf8(std::string_view cp437) {
  std::string out;
  AppendStoredAsUtf8(out, cp437);
  return out;
}

StoredTextResult Utf8ToStored(std::string_view utf8, bool lossy) {
  StoredTextResult result;
  result.bytes.reserve(utf8.size());
  AppendUtf8AsStored(result.bytes, result.problem, utf8, lossy);
  return result;
}

void AppendUtf8AsStored(std::string& stored, std::string& problem, std::string_view utf8,
                        bool lossy) {
  auto fail = [&](std::string why) {
    // A problem already there is kept, also one from an earlier text sharing the string; the '?'
    // is stored each time.
    if (problem.empty()) problem = std::move(why);
    stored.push_back('?');
  };
  Utf8Decoder decoder;
  for (std::size_t i = 0; i < utf8.size();) {
    if (!decoder.Pending()) {
      // ASCII, nearly all of most texts, is its own byte.
      const std::size_t run = FirstHit(
          utf8.data() + i, utf8.size() - i, [](ByteBlock block) { return block > FilledBlock(0x7F); },
          [](unsigned char byte) { return byte > 0x7F; });
      stored.append(utf8.data() + i, run);
      i += run;
      if (i == utf8.size()) break;
    }
    Utf8Step step = decoder.Feed(static_cast<unsigned char>(utf8[i]));
    // On retry the index stays put, so the same byte is fed to the decoder again.
    if (!step.retry) ++i;
    if (step.kind == Utf8Step::kInvalid) {
      fail("invalid UTF-8");
    } else if (step.kind == Utf8Step::kChar) {
      if (step.ch < 0x80) {
        stored.push_back(static_cast<char>(step.ch));
      } else if (step.ch == kStoredNullSymbol) {
        stored.push_back('\0');
      } else if (unsigned char code = UnicodeToCp437(step.ch); code != '?') {
        // '?' from the table means no code; a real question mark is below 0x80 and was handled
        // earlier.
        stored.push_back(static_cast<char>(code));
      } else if (lossy) {
        stored.push_back('?');
      } else {
        fail(NoFormProblem(step.ch));
      }
    }
  }
  // Catches a text that ends in the middle of a multi-byte character.
  if (decoder.Reset()) fail("invalid UTF-8");
}

}  // namespace quav
