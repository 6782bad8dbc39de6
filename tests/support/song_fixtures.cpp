/*
 * Builds song files in memory and takes them apart again, with the header at record 0 and the
 * songs from record 1 on. MakeSongFile encodes the header and each MakeSong result and joins the
 * bytes; RecordAt goes the other way for one record, and PlainTitle gives a record's readable
 * title.
 */
#include "tests/support/song_fixtures.h"

#include <cstring>

#include "songfile/scramble.h"
#include "tests/generator/song_generator.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {

SongRecord MakeSong(const SongFixture& fixture, std::int16_t position) {
  SongRecord record =
      StoredSong({fixture.level, fixture.clue, fixture.title, fixture.lyrics}, position);
  // Set after StoredSong has used the position, so a fixture can carry a number that disagrees
  // with its place.
  if (fixture.number != -1) record.Number = fixture.number;
  return record;
}

std::string MakeSongFile(std::int32_t headerMark, const std::vector<SongFixture>& songs) {
  std::string bytes;
  bytes.reserve((songs.size() + 1) * kSongRecordSize);
  auto append = [&bytes](const SongRecord& record) {
    RecordBytes encoded = EncodeSongRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  };
  append(MakeHeaderRecord(headerMark));
  for (std::size_t i = 0; i < songs.size(); ++i) {
    append(MakeSong(songs[i], static_cast<std::int16_t>(i + 1)));
  }
  return bytes;
}

SongRecord RecordAt(std::string_view fileBytes, std::size_t position) {
  RecordBytes encoded;
  // Position 2 starts at byte 2 * kSongRecordSize; fileBytes must hold at least position + 1 whole
  // records.
  std::memcpy(encoded.data(), fileBytes.data() + position * kSongRecordSize, kSongRecordSize);
  return DecodeSongRecord(encoded);
}

std::string PlainTitle(const SongRecord& record) {
  SongRecord copy = record;
  // Unscrambling changes the text in place, so it is done on a copy and the caller's record stays
  // as stored.
  UnscrambleText(copy.Title);
  return std::string(copy.Title.View());
}

std::string MisnumberedSixSongs(std::int32_t headerMark) {
  return MakeSongFile(headerMark, {{.title = "One"},
                                   {.title = "Two"},
                                   {.title = "Three", .number = 9},
                                   {.title = "Four"},
                                   {.title = "Five"},
                                   {.title = "Six"}});
}

}  // namespace quav::test
