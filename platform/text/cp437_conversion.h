#pragma once
// UTF-8 text into CP437 bytes: the one conversion of text from outside (a
// typed key, an import file, the command line) into what the song file
// stores. Byte 0 follows the NullByte rule of platform/code_page.h.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/code_page.h"

namespace quav {

struct Cp437Options {
  NullByte nullByte = NullByte::kSymbol;
  // A character CP437 lacks becomes its look-alike (platform/look_alikes.h),
  // or '?' when it has none, instead of being a problem.
  bool lookAlikes = false;
  // With lookAlikes: when the text would come out longer than this, every
  // look-alike of several characters ("..." for …) is cut to its first.
  std::size_t fitTo = std::numeric_limits<std::size_t>::max();
};

// What a conversion with look-alikes stored for the characters CP437 lacks:
// how many became their look-alike, and how many '?' for want of one.
struct Cp437StandIns {
  std::size_t lookAlikes = 0;
  std::size_t questionMarks = 0;

  std::size_t Total() const { return lookAlikes + questionMarks; }
  Cp437StandIns& operator+=(const Cp437StandIns& more) {
    lookAlikes += more.lookAlikes;
    questionMarks += more.questionMarks;
    return *this;
  }
  friend bool operator==(const Cp437StandIns&, const Cp437StandIns&) = default;
};

// A character CP437 lacks: where it is in the text (from 1, in characters).
struct MissingCharacter {
  std::size_t position = 0;
  char32_t ch = 0;

  friend bool operator==(const MissingCharacter&, const MissingCharacter&) = default;
};

struct Cp437Problems {
  // Characters kept in `missing`; past them only `missingCount` grows.
  static constexpr std::size_t kMissingKept = 8;

  // The first byte that is not UTF-8 (0: none): at which character, and
  // the byte. Always a problem, with look-alikes or without.
  std::size_t invalidAt = 0;
  unsigned char invalidByte = 0;
  // Without look-alikes: the characters CP437 lacks, the first kMissingKept.
  std::vector<MissingCharacter> missing;
  std::size_t missingCount = 0;
  // Not a problem: with look-alikes, what was stored for the characters
  // CP437 lacks.
  Cp437StandIns standIns;

  bool Any() const { return invalidAt != 0 || missingCount != 0; }
  void Clear() {
    invalidAt = 0;
    missing.clear();
    missingCount = 0;
    standIns = {};
  }
};

// Where a conversion puts its bytes: the `room` bytes from `at`, each one
// stored plus `shift` (mod 256), so a text can go straight into a field that
// keeps its characters shifted (the song file's scramble) without a second
// pass over it.
struct Cp437Target {
  std::uint8_t* at = nullptr;
  std::size_t room = 0;
  std::uint8_t shift = 0;
};

// Converts `utf8` into `target` as CP437, a '?' in place of whatever failed,
// and notes in `problems` (cleared first) what did. Returns how many bytes
// the text comes to; those past the room are counted, not written, and the
// room's bytes after that many may have been written over. ASCII goes
// sixteen bytes at a time, other characters through the code table.
std::size_t ConvertUtf8ToCp437(std::string_view utf8, const Cp437Options& options,
                               const Cp437Target& target, Cp437Problems& problems);

// Appends `utf8` to `out` as CP437 with a '?' in place of whatever failed,
// and notes in `problems` (cleared first) what did.
void AppendUtf8AsCp437(std::string& out, std::string_view utf8, const Cp437Options& options,
                       Cp437Problems& problems);

// One character as CP437: its code; else, with look-alikes, its look-alike
// or '?'. False, with nothing appended, when it has no form and look-alikes
// are off.
bool AppendCharacterAsCp437(std::string& out, char32_t ch, const Cp437Options& options);

// What went wrong, for a message after the field's name: `invalid UTF-8 at
// character 5 (byte 0x92)` or `character 4 "’" (U+2019) has no CP437 form`;
// the caller adds what to do about it where it knows. Empty when nothing did.
std::string DescribeCp437Problems(const Cp437Problems& problems);

}  // namespace quav
