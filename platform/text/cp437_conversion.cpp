#include "platform/text/cp437_conversion.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/text/byte_block.h"
#include "platform/text/look_alikes.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

// A character outside ASCII that is not a CP437 glyph: the symbol for null,
// its look-alike or '?' (by `options`); none when it has no form and
// look-alikes are off.
std::optional<std::string_view> FormWithoutCode(char32_t ch, const Cp437Options& options) {
  if (ch == kNullSymbol && options.nullByte == NullByte::kSymbol) return std::string_view("\0", 1);
  if (!options.lookAlikes) return std::nullopt;
  const std::string_view plain = Cp437LookAlike(ch);
  return plain.empty() ? std::string_view("?") : plain;
}

// Adds `shift` to each of the eight bytes of `word`, each mod 256: the low
// seven bits of each are added apart from the top bit, so no carry crosses.
std::uint64_t ShiftedWord(std::uint64_t word, std::uint8_t shift) {
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kTop = 0x8080808080808080ull;
  const std::uint64_t shifts = 0x0101010101010101ull * shift;
  return ((word & kLow) + (shifts & kLow)) ^ ((word ^ shifts) & kTop);
}

struct Converted {
  std::size_t length;
  bool longLookAlike;
};

// One pass over `utf8` into `target`: the length it comes to, and whether a
// look-alike of several characters was used. `shortLookAlikes` takes only
// the first character of each. Each character is decoded in place with the
// checks of Utf8Decoder: overlong forms, surrogates and values past U+10FFFF
// are invalid, and a byte that breaks a character counts as the start of the
// next one.
Converted Convert(std::string_view utf8, const Cp437Options& options, bool shortLookAlikes,
                  const Cp437Target& target, Cp437Problems& problems) {
  const char* const text = utf8.data();
  const std::size_t size = utf8.size();
  // Locals, not the target's fields, so that they stay in registers across
  // the stores (which may alias anything).
  std::uint8_t* const at = target.at;
  const std::size_t room = target.room;
  const std::uint8_t shift = target.shift;
  std::size_t length = 0;  // written, or counted past the room
  const auto put = [&](unsigned char code) {
    if (length < room) at[length] = static_cast<std::uint8_t>(code + shift);
    ++length;
  };
  bool longLookAlike = false;
  std::size_t characters = 0;  // characters of `utf8` finished or started
  const auto invalid = [&](unsigned char byte) {
    if (problems.invalidAt == 0) {
      problems.invalidAt = characters;
      problems.invalidByte = byte;
    }
    put('?');
  };
  const ByteBlock shifts = FilledBlock(shift);
  std::size_t i = 0;
  while (i < size) {
    const auto lead = static_cast<unsigned char>(text[i]);
    ++characters;
    if (lead < 0x80) {
      // ASCII, nearly all of most texts, is its own byte: sixteen at a time
      // while the text and the room last. A block is stored whole and
      // counted up to its first other byte, written over next.
      if (size - i >= kBlockBytes && length + kBlockBytes <= room) {
        const std::size_t start = i;
        // Here `i` and `length` go up together, so one bound holds both the
        // text's end and the room's: the last place a block may start.
        const std::size_t last = std::min(size, i + (room - length)) - kBlockBytes;
        std::size_t ascii;
        do {
          const ByteBlock block = LoadBlock(text + i);
          const ByteBlock stored = block + shifts;
          std::memcpy(at + length, &stored, kBlockBytes);
          ascii = FirstLane(block > FilledBlock(0x7F));
          length += ascii;
          i += ascii;
        } while (ascii == kBlockBytes && i <= last);
        characters += i - start - 1;
        continue;
      }
      if (length == i && size <= room && size >= 8) {
        // All ASCII so far, so each byte's place out is its place in: the
        // last bytes go as one more block (or word) that ends with the text,
        // overlapping bytes already written with the same values.
        if (size >= kBlockBytes) {
          const ByteBlock block = LoadBlock(text + size - kBlockBytes);
          if (!AnyLane(block > FilledBlock(0x7F))) {
            const ByteBlock stored = block + shifts;
            std::memcpy(at + size - kBlockBytes, &stored, kBlockBytes);
            characters += size - i - 1;
            length = i = size;
            continue;
          }
        } else {
          // Two words, the first from here or, with fewer than eight bytes
          // left, the same as the last.
          const std::size_t from = std::min(i, size - 8);
          std::uint64_t first;
          std::uint64_t last;
          std::memcpy(&first, text + from, 8);
          std::memcpy(&last, text + size - 8, 8);
          if (((first | last) & 0x8080808080808080ull) == 0) {
            first = ShiftedWord(first, shift);
            last = ShiftedWord(last, shift);
            std::memcpy(at + from, &first, 8);
            std::memcpy(at + size - 8, &last, 8);
            characters += size - i - 1;
            length = i = size;
            continue;
          }
        }
      }
      put(lead);
      ++i;
      continue;
    }
    char32_t ch = 0;
    const unsigned char second = i + 1 < size ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (lead >= 0xC2 && lead <= 0xDF && (second & 0xC0u) == 0x80) {
      // Two bytes, as the accented letters are.
      ch = ((lead & 0x1Fu) << 6) | (second & 0x3Fu);
      i += 2;
    } else {
      // A lead byte cut short before, or one of three or four bytes.
      const Utf8Lead rule = Utf8LeadOf(lead);
      if (rule.needed == 0) {
        invalid(lead);
        ++i;
        continue;
      }
      const auto needed = static_cast<std::size_t>(rule.needed);
      unsigned char low = rule.low;
      unsigned char high = rule.high;
      ch = rule.bits;
      std::size_t taken = 1;
      for (; taken <= needed && i + taken < size; ++taken) {
        const auto next = static_cast<unsigned char>(text[i + taken]);
        if (next < low || next > high) break;
        ch = (ch << 6) | (next & 0x3Fu);
        low = 0x80;
        high = 0xBF;
      }
      i += taken;
      if (taken <= needed) {
        // Cut short by the end, or by a byte that is then read again.
        invalid(lead);
        continue;
      }
    }
    if (ch < kCp437CodesLimit && kCp437Codes[ch] != 0) {
      put(kCp437Codes[ch]);
      // A run of two-byte characters that have codes, as accented text is,
      // one after another here while the room lasts (a byte each).
      const std::size_t start = i;
      // Sixteen, then eight at a time while the next bytes are that many of
      // them: each pair's code in one load from the pair table, and a zero
      // code (not such a character, or one without a code) found by a
      // word's test for a zero byte rather than a test a character.
      if constexpr (std::endian::native == std::endian::little) {
        const auto eightCodes = [](const char* from) {
          std::uint64_t codes = 0;
          for (std::size_t k = 0; k < 8; ++k) {
            std::uint16_t pair;
            std::memcpy(&pair, from + 2 * k, 2);
            codes |= static_cast<std::uint64_t>(kCp437CodesOfUtf8Pairs[pair]) << (8 * k);
          }
          return codes;
        };
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        const auto zeroByte = [](std::uint64_t word) {
          return (word - kOnes) & ~word & (kOnes << 7);
        };
        // Each loop is entered only when every byte of its first step is
        // outside ASCII, one test of a block: in text of short accented words
        // between blanks they rarely all are, and the lookups of a step that
        // fails need not be made.
        const auto noAscii = [&](ByteBlock bytes) { return !AnyLane(bytes <= FilledBlock(0x7F)); };
        // Two words make one block, shifted by one add.
        if (size - i >= 2 * kBlockBytes &&
            noAscii(LoadBlock(text + i) & LoadBlock(text + i + kBlockBytes))) {
          while (size - i >= 2 * kBlockBytes && length + kBlockBytes <= room) {
            const std::uint64_t codes[2] = {eightCodes(text + i),
                                            eightCodes(text + i + kBlockBytes)};
            if ((zeroByte(codes[0]) | zeroByte(codes[1])) != 0) break;
            ByteBlock stored;
            std::memcpy(&stored, codes, kBlockBytes);
            stored += shifts;
            std::memcpy(at + length, &stored, kBlockBytes);
            length += kBlockBytes;
            i += 2 * kBlockBytes;
          }
        }
        if (size - i >= kBlockBytes && noAscii(LoadBlock(text + i))) {
          while (size - i >= kBlockBytes && length + 8 <= room) {
            const std::uint64_t codes = eightCodes(text + i);
            if (zeroByte(codes) != 0) break;
            ByteBlock stored{};
            std::memcpy(&stored, &codes, 8);
            stored += shifts;
            std::memcpy(at + length, &stored, 8);
            length += 8;
            i += kBlockBytes;
          }
        }
      }
      characters += (i - start) / 2;
      // Then one character at a time, the two-byte ones and a lone ASCII
      // byte between them (the blank between short accented words), while
      // the room lasts; two ASCII bytes in a row are a run of them, which
      // the sixteen-byte path above takes.
      while (i + 1 < size && length < room) {
        const auto first = static_cast<unsigned char>(text[i]);
        if (first < 0x80) {
          if (static_cast<unsigned char>(text[i + 1]) < 0x80) break;
          at[length++] = static_cast<std::uint8_t>(first + shift);
          ++i;
          ++characters;
          continue;
        }
        const unsigned next = static_cast<unsigned char>(text[i + 1]);
        const unsigned char code = kCp437CodesOfUtf8Pairs[first | next << 8];
        if (code == 0) break;
        at[length++] = static_cast<std::uint8_t>(code + shift);
        i += 2;
        ++characters;
      }
      continue;
    }
    if (options.lookAlikes) {
      const std::string_view plain = Cp437LookAlike(ch);
      if (plain.size() > 1) {
        longLookAlike = true;
        if (shortLookAlikes) {
          put(static_cast<unsigned char>(plain.front()));
          ++problems.standIns.lookAlikes;
          continue;
        }
      }
    }
    if (const std::optional<std::string_view> form = FormWithoutCode(ch, options)) {
      for (char c : *form) put(static_cast<unsigned char>(c));
      // The symbol for null is byte 0's own form, not a stand-in.
      if (ch != kNullSymbol || options.nullByte != NullByte::kSymbol) {
        ++(Cp437LookAlike(ch).empty() ? problems.standIns.questionMarks
                                      : problems.standIns.lookAlikes);
      }
      continue;
    }
    if (problems.missing.size() < Cp437Problems::kMissingKept) {
      problems.missing.push_back({characters, ch});
    }
    ++problems.missingCount;
    put('?');
  }
  return {length, longLookAlike};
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
  const std::optional<std::string_view> form = FormWithoutCode(ch, options);
  if (form) out.append(*form);
  return form.has_value();
}

std::size_t ConvertUtf8ToCp437(std::string_view utf8, const Cp437Options& options,
                               const Cp437Target& target, Cp437Problems& problems) {
  problems.Clear();
  const Converted converted = Convert(utf8, options, false, target, problems);
  if (!converted.longLookAlike || converted.length <= options.fitTo) return converted.length;
  problems.Clear();
  return Convert(utf8, options, true, target, problems).length;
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
