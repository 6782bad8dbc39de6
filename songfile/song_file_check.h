#pragma once
// What is wrong with a song file, record by record, and the record a repair
// writes in its place. Pure logic over record bytes: the caller reads the
// file and decides what to print and write.
//
// The checks: a size that is not a multiple of the record size (a partial
// record at the end); a header whose level is not 'R', or, when the mark is
// known, whose number is not its low 16 bits; a song whose number is not its
// position; a song level outside '1'..'5'; a length byte above its field's
// capacity; more songs than a file can number.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "songfile/song_record.h"

namespace quav {

enum class RecordProblemKind {
  kPartialRecord,      // found: the bytes after the last whole record
  kTooManySongs,       // found: the songs in the file; record: the first one too many
  kWrongHeaderLevel,   // found: the level byte
  kWrongHeaderNumber,  // found: the stored number; expected: the mark's low 16 bits
  kNumber,             // found: the stored number; expected: the position
  kLevel,              // found: the level byte
  kClueLength,         // found: the length byte; expected: the capacity
  kTitleLength,
  kLyricsLength,
};

struct RecordProblem {
  std::int64_t record = 0;  // position in the file, the header being 0
  RecordProblemKind kind = RecordProblemKind::kNumber;
  std::int64_t found = 0;
  std::int64_t expected = 0;

  friend bool operator==(const RecordProblem&, const RecordProblem&) = default;
};

// `record 17: number is 3, expected 17`.
std::string DescribeRecordProblem(const RecordProblem& problem);

class SongFileCheck {
 public:
  explicit SongFileCheck(std::optional<std::int32_t> headerMark) : headerMark_(headerMark) {}

  // The problems of a file of `sizeBytes` bytes as a whole: a partial record
  // at the end, more than kMaxSongs songs.
  void CheckSize(long long sizeBytes, std::vector<RecordProblem>& problems) const;
  // The problems of the record at `position`.
  void CheckRecord(std::span<const std::uint8_t, kSongRecordSize> bytes, std::int64_t position,
                   std::vector<RecordProblem>& problems) const;
  // Whether CheckRecord finds nothing in the song at `position` (1 or
  // later). A pass asks this first: a few comparisons without a branch or a
  // call, so the reads of many records overlap, and only a record it turns
  // down goes through CheckRecord to be named.
  static bool IsSoundSong(std::span<const std::uint8_t, kSongRecordSize> bytes,
                          std::int64_t position) {
    // Each test as 0 or 1, and the five ANDed as integers: no && to branch on.
    const unsigned numberRight = position > kMaxSongs || StoredNumber(bytes) == position;
    const auto levelFromOne = static_cast<std::uint8_t>(bytes[kLevelOffset] - '1');
    const unsigned levelRight = levelFromOne <= 4;
    const unsigned clueRight = bytes[kClueOffset] <= kClueCapacity;
    const unsigned titleRight = bytes[kTitleOffset] <= kTitleCapacity;
    const unsigned lyricsRight = bytes[kLyricsOffset] <= kLyricsCapacity;
    return (numberRight & levelRight & clueRight & titleRight & lyricsRight) != 0;
  }

  // Whether a repair mends the problem without guessing: a partial record is
  // dropped, numbers and length bytes are set, and with a known mark the
  // header is made the standard one. A level is never guessed, and a file
  // with too many songs is not written at all.
  bool Mends(RecordProblemKind kind) const;
  // The record at `position` with every problem that Mends covers mended.
  RecordBytes Repaired(std::span<const std::uint8_t, kSongRecordSize> bytes,
                       std::int64_t position) const;

 private:
  std::optional<std::int32_t> headerMark_;
};

}  // namespace quav
