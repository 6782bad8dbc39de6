#include "platform/text/cp437_conversion.h"

#include <cstdio>

#include "platform/text/byte_block.h"
#include "platform/text/look_alikes.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

// Converts into `out`; true when a look-alike of several characters was
// used. `shortLookAlikes` takes only the first character of each.
bool Convert(std::string& out, std::string_view utf8, const Cp437Options& options,
             bool shortLookAlikes, Cp437Problems& problems) {
  bool longLookAlike = false;
  std::size_t characters = 0;  // characters of `utf8` finished or started
  unsigned char lead = 0;      // the first byte of the character being decoded
  const auto invalid = [&](unsigned char byte) {
    if (problems.invalidAt == 0) {
      problems.invalidAt = characters;
      problems.invalidByte = byte;
    }
    out.push_back('?');
  };
  Utf8Decoder decoder;
  for (std::size_t i = 0; i < utf8.size();) {
    if (!decoder.Pending()) {
      // ASCII, nearly all of most texts, is its own byte.
      const std::size_t run = FirstHit(
          utf8.data() + i, utf8.size() - i,
          [](ByteBlock block) { return block > FilledBlock(0x7F); },
          [](unsigned char byte) { return byte > 0x7F; });
      out.append(utf8.data() + i, run);
      i += run;
      characters += run;
      if (i == utf8.size()) break;
      lead = static_cast<unsigned char>(utf8[i]);
      ++characters;
    }
    const Utf8Step step = decoder.Feed(static_cast<unsigned char>(utf8[i]));
    if (step.kind == Utf8Step::kInvalid) {
      // A byte that broke a character is fed again, and counted, as the
      // start of the next one.
      invalid(step.retry ? lead : static_cast<unsigned char>(utf8[i]));
    }
    if (!step.retry) ++i;
    if (step.kind != Utf8Step::kChar) continue;
    if (step.ch < 0x80) {
      out.push_back(static_cast<char>(step.ch));
      continue;
    }
    if (options.lookAlikes && !Cp437CodeOf(step.ch)) {
      const std::string_view plain = Cp437LookAlike(step.ch);
      if (plain.size() > 1) {
        longLookAlike = true;
        if (shortLookAlikes) {
          out.push_back(plain.front());
          continue;
        }
      }
    }
    if (!AppendCharacterAsCp437(out, step.ch, options)) {
      if (problems.missing.size() < Cp437Problems::kMissingKept) {
        problems.missing.push_back({characters, step.ch});
      }
      ++problems.missingCount;
      out.push_back('?');
    }
  }
  if (decoder.Reset()) invalid(lead);
  return longLookAlike;
}

// Characters a terminal does not show as themselves (controls, format and
// direction marks): a message names them by code point only.
bool ShownAsItself(char32_t ch) {
  if (ch >= 0x80 && ch <= 0xA0) return false;
  if (ch == 0xAD || (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x2028 && ch <= 0x202E)) return false;
  if ((ch >= 0x2060 && ch <= 0x206F) || ch == 0xFEFF || (ch >= 0xFFF0 && ch <= 0xFFFF))
    return false;
  return ch < 0xE0000;
}

std::string Named(const MissingCharacter& missing) {
  char codePoint[16];
  std::snprintf(codePoint, sizeof codePoint, "U+%04X", static_cast<unsigned>(missing.ch));
  std::string text = std::to_string(missing.position) + " ";
  if (ShownAsItself(missing.ch)) {
    text.push_back('"');
    AppendUtf8(text, missing.ch);
    text += "\" (";
    text += codePoint;
    text.push_back(')');
  } else {
    text += codePoint;
  }
  return text;
}

}  // namespace

std::string DescribeCp437Problems(const Cp437Problems& problems) {
  if (problems.invalidAt != 0) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(problems.invalidByte));
    return "invalid UTF-8 at character " + std::to_string(problems.invalidAt) + " (byte " + byte +
           ")";
  }
  if (problems.missingCount == 0) return {};
  std::string text = problems.missingCount == 1 ? "character " : "characters ";
  for (std::size_t i = 0; i < problems.missing.size(); ++i) {
    if (i > 0)
      text += i + 1 == problems.missing.size() && problems.missingCount == problems.missing.size()
                  ? " and "
                  : ", ";
    text += Named(problems.missing[i]);
  }
  if (problems.missingCount > problems.missing.size()) {
    text += " and " + std::to_string(problems.missingCount - problems.missing.size()) + " more";
  }
  text += problems.missingCount == 1 ? " has" : " have";
  text += " no CP437 form";
  return text;
}

bool AppendCharacterAsCp437(std::string& out, char32_t ch, const Cp437Options& options) {
  if (ch == kNullSymbol && options.nullByte == NullByte::kSymbol) {
    out.push_back('\0');
    return true;
  }
  if (const std::optional<unsigned char> code = Cp437CodeOf(ch)) {
    out.push_back(static_cast<char>(*code));
    return true;
  }
  if (!options.lookAlikes) return false;
  const std::string_view plain = Cp437LookAlike(ch);
  out.append(plain.empty() ? std::string_view("?") : plain);
  return true;
}

void AppendUtf8AsCp437(std::string& out, std::string_view utf8, const Cp437Options& options,
                       Cp437Problems& problems) {
  problems.Clear();
  const std::size_t start = out.size();
  const bool longLookAlike = Convert(out, utf8, options, false, problems);
  if (longLookAlike && out.size() - start > options.fitTo) {
    out.resize(start);
    problems.Clear();
    Convert(out, utf8, options, true, problems);
  }
}

}  // namespace quav
