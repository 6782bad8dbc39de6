#pragma once
// What the rewrite of a delete does with each record of the data file, taken
// in file order: the header (record 0) is copied as stored, the chosen song is
// dropped, and every other song takes its new position as its number.

#include <cstdint>

#include "songfile/song_record.h"

namespace quav {

// The most records a file may hold for a delete: the header and kMaxSongs
// songs. A larger file cannot be renumbered in 16 bits and is refused whole.
inline constexpr std::int64_t kMaxDeleteRecords = std::int64_t{kMaxSongs} + 1;

class SongDeletion {
 public:
  // `chosen` is the answer converted with TextToInteger. Only a value from 1 to
  // kMaxSongs can match a song; any other matches nothing.
  explicit SongDeletion(std::int32_t chosen) : chosen_(chosen) {}

  // Takes the next record of the file. False: it is the song to drop, write
  // nothing. True: write `record`, whose number now is its new position (the
  // header is left byte-exact). Only the first song numbered `chosen` is
  // dropped, so one answer deletes one song even in a damaged file. This is
  // by stored number, where quavsongs and the web editor delete by position
  // (DeleteSongAt): in a file whose numbers are not their positions the two
  // can remove different songs for the same number. quavedit keeps its own.
  // At most kMaxDeleteRecords records may be taken.
  bool Take(RecordBytes& record);

  bool Dropped() const { return dropped_; }

 private:
  std::int32_t chosen_;
  std::int64_t position_ = 0;  // of the record taken next, in the old file
  bool dropped_ = false;
};

}  // namespace quav
