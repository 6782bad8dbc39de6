/*
 * Finds the faults in a song file's size and in each record, words them for a reader, and builds
 * the mended form of a record. CheckSize and CheckRecord append to the caller's list and never
 * clear it, so one list can gather a whole file's problems. One table of length fields drives both
 * the length checks and the clamping in Repaired, so the two agree on the limits. The header mark,
 * when given, decides whether the header's number is checked and whether the header can be
 * rebuilt.
 */
#include "songfile/song_file_check.h"

#include <algorithm>

#include "platform/text/ascii_text.h"
#include "platform/text/text_to_integer.h"

namespace quav {
namespace {

struct LengthField {
  std::size_t offset;
  std::size_t capacity;
  RecordProblemKind kind;
};
// CheckRecord reports length problems in this order, after those of level and number.
constexpr LengthField kLengthFields[] = {
    {kClueOffset, kClueCapacity, RecordProblemKind::kClueLength},
    {kTitleOffset, kTitleCapacity, RecordProblemKind::kTitleLength},
    {kLyricsOffset, kLyricsCapacity, RecordProblemKind::kLyricsLength},
};

// Must accept the same levels as IsSoundSong in the header, since a pass calls CheckRecord only
// for songs that function turns down.
bool IsSongLevel(std::uint8_t level) { return level >= '1' && level <= '5'; }

// Quotes a visible ASCII character; a space, control byte, quote, backslash or anything from 0x7F
// up is given in hex, so the message stays readable.
std::string LevelText(std::int64_t level) {
  std::string text;
  if (level > ' ' && level < 0x7F && level != '"' && level != '\\') {
    text.push_back('"');
    text.push_back(static_cast<char>(level));
    text.push_back('"');
  } else {
    text = "byte 0x";
    AppendHexByte(text, static_cast<unsigned char>(level), HexLetters::kCapital);
  }
  return text;
}

std::int16_t NumberOf(std::span<const std::uint8_t, kSongRecordSize> bytes) {
  return StoredSongFields(bytes).Number();
}

}  // namespace

std::string DescribeRecordProblem(const RecordProblem& p) {
  const std::string record = "record " + std::to_string(p.record) + ": ";
  const std::string found = std::to_string(p.found);
  const std::string expected = std::to_string(p.expected);
  switch (p.kind) {
    case RecordProblemKind::kPartialRecord:
      return record + "a partial record of " + found + " bytes at the end";
    case RecordProblemKind::kTooManySongs:
      return record + "more than " + std::to_string(kMaxSongs) + " songs (the file holds " + found +
             ")";
    case RecordProblemKind::kWrongHeaderLevel:
      return record + "header level " + LevelText(p.found) + ", expected \"R\"";
    case RecordProblemKind::kWrongHeaderNumber:
      return record + "number is " + found + ", expected " + expected + " for the mark";
    case RecordProblemKind::kNumber:
      return record + "number is " + found + ", expected " + expected;
    case RecordProblemKind::kLevel:
      return record + "level " + LevelText(p.found) + " is not 1 to 5";
    case RecordProblemKind::kClueLength:
      return record + "clue length " + found + " is above " + expected;
    case RecordProblemKind::kTitleLength:
      return record + "title length " + found + " is above " + expected;
    case RecordProblemKind::kLyricsLength:
      return record + "lyrics length " + found + " is above " + expected;
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return record + "unknown problem";
}

void SongFileCheck::CheckSize(long long sizeBytes, std::vector<RecordProblem>& problems) const {
  const auto recordSize = static_cast<long long>(kSongRecordSize);
  // Whole records, the header included, so the songs are one fewer. An empty file gives 0 here and
  // reports no problem.
  const long long records = sizeBytes / recordSize;
  if (records - 1 > kMaxSongs) {
    problems.push_back({kMaxSongs + 1, RecordProblemKind::kTooManySongs, records - 1, kMaxSongs});
  }
  if (const long long partial = PartialRecordBytes(sizeBytes); partial != 0) {
    // Positions start at 0, so the count of whole records is also the partial one's position: 1000
    // bytes at 401 a record are 2 whole records and 198 bytes over, reported as record 2.
    problems.push_back({records, RecordProblemKind::kPartialRecord, partial, 0});
  }
}

void SongFileCheck::CheckRecord(std::span<const std::uint8_t, kSongRecordSize> bytes,
                                std::int64_t position, std::vector<RecordProblem>& problems) const {
  const std::uint8_t level = bytes[kLevelOffset];
  const std::int16_t number = NumberOf(bytes);
  if (position == 0) {
    if (level != kHeaderLevel) {
      problems.push_back({0, RecordProblemKind::kWrongHeaderLevel, level, kHeaderLevel});
    }
    // Without a mark the number goes unchecked. A mark of 70000 is compared as 4464, its low 16
    // bits.
    if (headerMark_ && number != Low16(*headerMark_)) {
      problems.push_back({0, RecordProblemKind::kWrongHeaderNumber, number, Low16(*headerMark_)});
    }
  } else {
    // Past kMaxSongs no number is right: the file's size says so once.
    if (position <= kMaxSongs && number != position) {
      problems.push_back({position, RecordProblemKind::kNumber, number, position});
    }
    if (!IsSongLevel(level)) problems.push_back({position, RecordProblemKind::kLevel, level, 0});
  }
  // Runs for the header too; a length equal to the capacity is accepted.
  for (const LengthField& field : kLengthFields) {
    const std::uint8_t length = bytes[field.offset];
    if (length > field.capacity) {
      problems.push_back({position, field.kind, length, static_cast<std::int64_t>(field.capacity)});
    }
  }
}

bool SongFileCheck::Mends(RecordProblemKind kind) const {
  switch (kind) {
    case RecordProblemKind::kLevel:
    case RecordProblemKind::kTooManySongs: return false;
    case RecordProblemKind::kWrongHeaderLevel:
    case RecordProblemKind::kWrongHeaderNumber: return headerMark_.has_value();
    // Covers the partial record, which Repaired never handles: dropping it is left to the caller.
    // A kind added later also counts as mendable unless it gets a case.
    default: return true;
  }
}

RecordBytes SongFileCheck::Repaired(std::span<const std::uint8_t, kSongRecordSize> bytes,
                                    std::int64_t position) const {
  RecordBytes repaired;
  std::copy(bytes.begin(), bytes.end(), repaired.begin());
  if (position == 0) {
    std::vector<RecordProblem> problems;
    CheckRecord(bytes, 0, problems);
    // A header with only a length fault doesn't count as wrong here: it keeps its other bytes and
    // is clamped below.
    const bool headerWrong = std::any_of(problems.begin(), problems.end(), [](const auto& p) {
      return p.kind == RecordProblemKind::kWrongHeaderLevel ||
             p.kind == RecordProblemKind::kWrongHeaderNumber;
    });
    // The standard header is all the game looks for; anything else in it
    // would be a guess at what a damaged one meant.
    if (headerWrong && headerMark_) return EncodeHeaderRecord(*headerMark_);
  } else if (position <= kMaxSongs) {
    // A song past kMaxSongs keeps its stored number, matching CheckRecord, which doesn't test it
    // there.
    NumberByPosition(repaired, position);
  }
  for (const LengthField& field : kLengthFields) {
    // Lowers only the length byte and leaves the text bytes alone; a length within its capacity is
    // unchanged.
    repaired[field.offset] =
        static_cast<std::uint8_t>(std::min<std::size_t>(repaired[field.offset], field.capacity));
  }
  return repaired;
}

}  // namespace quav
