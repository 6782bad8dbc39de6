/*
 * Chooses the reader for an import format and turns an encoded record back into plain texts.
 */
#include "interchange/song_reader.h"

#include "interchange/csv_song_reader.h"
#include "interchange/jsonl_song_reader.h"
#include "songfile/scramble.h"

namespace quav {

SongReader::~SongReader() = default;

SongInput PlainSong(const EncodedSong& song) {
  const StoredSongFields fields(song.record);
  return {.line = song.line,
          .level = fields.Level(),
          .title = Unscrambled(fields.Title()),
          .clue = Unscrambled(fields.Clue()),
          .lyrics = Unscrambled(fields.Lyrics())};
}

std::unique_ptr<SongReader> MakeSongReader(ExportFormat format, ByteSource& source,
                                           const ReaderOptions& options) {
  // Every format other than kJsonl gets the CSV reader, so a new one needs its own branch here.
  if (format == ExportFormat::kJsonl) return std::make_unique<JsonlSongReader>(source, options);
  return std::make_unique<CsvSongReader>(source, options);
}

}  // namespace quav
