#include "tests/generator/every_byte_songs.h"

#include <stdexcept>

#include "songfile/song_record.h"
#include "tests/generator/song_generator.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {
namespace {

constexpr std::size_t kTextCapacity = 160;

// Replaces each byte of `text` with the next value of the running sequence,
// after sizing it to `length`.
void FillFromSequence(std::string& text, std::size_t length, std::uint8_t& next) {
  text.resize(length);
  for (char& c : text) c = static_cast<char>(next++);
}

}  // namespace

std::string GenerateEveryByteSongFile(std::int32_t songs, std::int32_t headerMark,
                                      std::uint64_t seed) {
  if (songs < 0 || songs > kMaxSongs) throw std::invalid_argument("song count out of range");
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(songs + 1) * kSongRecordSize);
  auto append = [&bytes](const SongRecord& record) {
    const RecordBytes encoded = EncodeSongRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  };
  append(MakeHeaderRecord(headerMark));
  SongGenerator generator(seed);
  // Starts at a different value for each seed, so two seeds give two files.
  auto next = static_cast<std::uint8_t>(seed * 37);
  for (std::int32_t position = 1; position <= songs; ++position) {
    GeneratedSong song = generator.Next();
    std::size_t title = song.title.size();
    std::size_t clue = song.clue.size();
    std::size_t lyrics = song.lyrics.size();
    if (position % 4 == 1) {
      title = kTitleCapacity;
      clue = kTextCapacity;
      lyrics = kTextCapacity;
    } else if (position % 9 == 0) {
      title = clue = lyrics = 0;
    }
    FillFromSequence(song.title, title, next);
    FillFromSequence(song.clue, clue, next);
    FillFromSequence(song.lyrics, lyrics, next);
    append(StoredSong(song, position));
  }
  return bytes;
}

}  // namespace quav::test
