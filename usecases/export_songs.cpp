/*
 * Opens a song file, measures it, and then turns its records into export text in large pieces.
 * Either open function fills a SongsToExport, which holds an open file only when its stop is
 * kOpened. WriteExportedSongs needs such a result and can use it once, since it closes the records
 * at the end.
 */
#include "usecases/export_songs.h"

#include <algorithm>
#include <memory>

#include "interchange/song_export_writer.h"
#include "songfile/record_walk.h"
#include "songfile/scramble.h"
#include "songfile/song_record.h"

namespace quav {
namespace {

constexpr std::size_t kOutputChunk = 256 * 1024;

}  // namespace

SongsToExport OpenSongsForExport(FileSystem& files, const std::string& location) {
  SongsToExport songs;
  songs.file = OpenSongFileForReading(files, location);
  if (!songs.file) {
    songs.stop = ExportStop::kNoSongFile;
    return songs;
  }
  songs.sizeBytes = songs.file->sizeBytes;
  if (songs.file->wholeRecords == 0) {
    songs.stop = ExportStop::kNoHeader;
    songs.file.reset();
    return songs;
  }
  // Record 0 is the header, so 21 whole records mean 20 songs.
  songs.songs = songs.file->wholeRecords - 1;
  songs.partialBytes = PartialRecordBytes(songs.sizeBytes);
  return songs;
}

SongsToExport OpenSongFileForExportAt(FileSystem& files, const std::string& path,
                                      const std::string& location) {
  SongsToExport songs;
  OpenedSongFile opened;
  opened.records = std::make_unique<RecordFile>(files, kSongRecordSize, location);
  opened.records->OpenPathForReading(path);
  opened.wholeRecords = opened.records->Size();
  opened.sizeBytes = opened.records->SizeBytes();
  songs.sizeBytes = opened.sizeBytes;
  if (opened.wholeRecords == 0) {
    songs.stop = ExportStop::kNoHeader;
    return songs;
  }
  songs.songs = opened.wholeRecords - 1;
  songs.partialBytes = PartialRecordBytes(songs.sizeBytes);
  // Moved in last, so that the return for a missing header leaves `file` empty.
  songs.file = std::move(opened);
  return songs;
}

void WriteExportedSongs(SongsToExport& songs, ExportFormat format,
                        const std::function<void(std::string_view)>& write) {
  // Rows are written straight into one buffer, handed on whenever it holds
  // a chunk's worth.
  const SongExportWriter writer(format, ScrambleOffset);
  constexpr std::size_t kRowRoom =
      SongExportWriter::MostRowBytes(kTitleCapacity + kClueCapacity + kLyricsCapacity);
  std::string begin;
  writer.Begin(begin);
  // The buffer is emptied once it reaches kOutputChunk, so a row starts at 262143 bytes at most
  // and kRowRoom beyond the chunk is enough for the longest one. Writer.Song itself is given no
  // end to check against.
  std::unique_ptr<char[]> text(new char[kOutputChunk + kRowRoom]);
  char* const start = text.get();
  char* at = std::copy(begin.begin(), begin.end(), start);
  RecordFile& records = *songs.file->records;
  records.Seek(1);
  ForEachRecord(records, songs.file->wholeRecords, [&](StoredRecord record, std::int64_t) {
    at = writer.Song(at, StoredSongFields(record).Number(), record);
    if (static_cast<std::size_t>(at - start) >= kOutputChunk) {
      // The view points into the buffer that the next row overwrites, so `write` must use or copy
      // the text before it returns.
      write(std::string_view(start, static_cast<std::size_t>(at - start)));
      at = start;
    }
  });
  records.Close();
  // Hands on what is left, even if that is nothing because the last row just filled a chunk;
  // `write` must accept an empty piece.
  write(std::string_view(start, static_cast<std::size_t>(at - start)));
}

}  // namespace quav
