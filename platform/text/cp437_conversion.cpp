#include "platform/text/cp437_conversion.h"

#include <cstdio>
#include <cstring>

#include "platform/text/byte_block.h"
#include "platform/text/look_alikes.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

// The bytes a conversion writes, counted past its room.
class TargetBytes {
 public:
  explicit TargetBytes(const Cp437Target& target) : target_(target) {}
  void Put(unsigned char code) {
    if (length_ < target_.room) target_.at[length_] = static_cast<std::uint8_t>(code + target_.shift);
    ++length_;
  }
  void Put(std::string_view plain) {
    for (char c : plain) Put(static_cast<unsigned char>(c));
  }
  // Room for a whole block at the current length.
  bool BlockFits() const { return length_ <= target_.room && target_.room - length_ >= kBlockBytes; }
  // Writes a block's sixteen bytes, shifted, and counts only the first `count`:
  // the rest are written over next.
  void PutBlock(ByteBlock block, std::size_t count) {
    const ByteBlock stored = block + FilledBlock(target_.shift);
    std::memcpy(target_.at + length_, &stored, kBlockBytes);
    length_ += count;
  }
  std::size_t Length() const { return length_; }

 private:
  const Cp437Target& target_;
  std::size_t length_ = 0;
};

// A character outside ASCII that is not a CP437 glyph: the symbol for null,
// a look-alike or '?' (by `options`) through `put`. False, with nothing put,
// when it has no form and look-alikes are off.
template <class Put>
bool PutWithoutCode(char32_t ch, const Cp437Options& options, Put put) {
  if (ch == kNullSymbol && options.nullByte == NullByte::kSymbol) {
    put(std::string_view("\0", 1));
    return true;
  }
  if (!options.lookAlikes) return false;
  const std::string_view plain = Cp437LookAlike(ch);
  put(plain.empty() ? std::string_view("?") : plain);
  return true;
}

// The CP437 code of a character below kCp437CodesLimit, 0 for none.
unsigned char CodeOf(char32_t ch) { return ch < kCp437CodesLimit ? kCp437Codes[ch] : 0; }

// One pass over `utf8` into `out`; true when a look-alike of several
// characters was used. `shortLookAlikes` takes only the first character of
// each. Each character is decoded in place, with the checks of Utf8Decoder:
// overlong forms, surrogates and values past U+10FFFF are invalid, and a byte
// that breaks a character counts as the start of the next one.
bool Convert(std::string_view utf8, const Cp437Options& options, bool shortLookAlikes,
             TargetBytes& out, Cp437Problems& problems) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  bool longLookAlike = false;
  std::size_t characters = 0;  // characters of `utf8` finished or started
  const auto invalid = [&](unsigned char byte) {
    if (problems.invalidAt == 0) {
      problems.invalidAt = characters;
      problems.invalidByte = byte;
    }
    out.Put('?');
  };
  std::size_t i = 0;
  while (i < size) {
    // ASCII, nearly all of most texts, is its own byte.
    if (size - i >= kBlockBytes && out.BlockFits()) {
      const ByteBlock block = LoadBlock(utf8.data() + i);
      const std::size_t ascii = FirstLane(block > FilledBlock(0x7F));
      if (ascii > 0) {
        out.PutBlock(block, ascii);
        i += ascii;
        characters += ascii;
        continue;
      }
    }
    const unsigned char lead = bytes[i];
    ++characters;
    if (lead < 0x80) {
      out.Put(lead);
      ++i;
      continue;
    }
    // The continuation bytes a lead byte needs, and the range of the first:
    // E0 and F0 rule out overlong forms, ED surrogates, F4 values past U+10FFFF.
    std::size_t needed = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t ch = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
      ch = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      ch = lead & 0x0Fu;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      ch = lead & 0x07u;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      invalid(lead);
      ++i;
      continue;
    }
    std::size_t taken = 1;
    for (; taken <= needed && i + taken < size; ++taken) {
      const unsigned char next = bytes[i + taken];
      if (next < low || next > high) break;
      ch = (ch << 6) | (next & 0x3Fu);
      low = 0x80;
      high = 0xBF;
    }
    i += taken;
    if (taken <= needed) {
      // Cut short by the end or by a byte that is then read again.
      invalid(lead);
      continue;
    }
    if (const unsigned char code = CodeOf(ch); code != 0) {
      out.Put(code);
      continue;
    }
    if (options.lookAlikes) {
      const std::string_view plain = Cp437LookAlike(ch);
      if (plain.size() > 1) {
        longLookAlike = true;
        if (shortLookAlikes) {
          out.Put(static_cast<unsigned char>(plain.front()));
          continue;
        }
      }
    }
    if (!PutWithoutCode(ch, options, [&out](std::string_view plain) { out.Put(plain); })) {
      if (problems.missing.size() < Cp437Problems::kMissingKept) {
        problems.missing.push_back({characters, ch});
      }
      ++problems.missingCount;
      out.Put('?');
    }
  }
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
  if (const std::optional<unsigned char> code = Cp437CodeOf(ch)) {
    out.push_back(static_cast<char>(*code));
    return true;
  }
  return PutWithoutCode(ch, options, [&out](std::string_view plain) { out.append(plain); });
}

std::size_t ConvertUtf8ToCp437(std::string_view utf8, const Cp437Options& options,
                               const Cp437Target& target, Cp437Problems& problems) {
  problems.Clear();
  TargetBytes out(target);
  const bool longLookAlike = Convert(utf8, options, false, out, problems);
  if (!longLookAlike || out.Length() <= options.fitTo) return out.Length();
  problems.Clear();
  TargetBytes shorter(target);
  Convert(utf8, options, true, shorter, problems);
  return shorter.Length();
}

void AppendUtf8AsCp437(std::string& out, std::string_view utf8, const Cp437Options& options,
                       Cp437Problems& problems) {
  // No character comes out longer than it goes in (the longest look-alike,
  // "...", stands for the three bytes of U+2026), so the input's size is room
  // enough; the second try is only a guard.
  const std::size_t start = out.size();
  out.resize(start + utf8.size());
  std::size_t length = ConvertUtf8ToCp437(
      utf8, options, {reinterpret_cast<std::uint8_t*>(out.data() + start), utf8.size()}, problems);
  if (length > utf8.size()) {
    out.resize(start + length);
    length = ConvertUtf8ToCp437(
        utf8, options, {reinterpret_cast<std::uint8_t*>(out.data() + start), length}, problems);
  }
  out.resize(start + length);
}

}  // namespace quav
