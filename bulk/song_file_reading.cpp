/*
 * Finds, opens and measures the song file under the directory lock, and words the problems of a
 * missing or headerless one.
 */
#include "bulk/song_file_reading.h"

#include "bulk/bulk_failure.h"
#include "platform/files/file_lock.h"
#include "songfile/song_record.h"
#include "songfile/song_store.h"

namespace quav {

std::string NoHeaderProblem(long long sizeBytes) {
  return std::string(kSongFileLocation) + ": no header record (the file is " +
         std::to_string(sizeBytes) + " bytes)";
}

std::string MissingSongFileProblem() {
  return std::string(kSongFileLocation) + ": No such file or directory";
}

OpenedSongFile OpenSongFileForReading(FileSystem& files) {
  DirectoryLock lock(files, kSongFileLocation);
  const std::optional<SongFilePlace> place = LocateSongFile(files, kSongFileLocation);
  if (!place) throw BulkFailure{MissingSongFileProblem()};
  OpenedSongFile opened;
  opened.records = std::make_unique<RecordFile>(files, kSongRecordSize, kSongFileLocation);
  opened.records->OpenForReading(place->target);
  opened.wholeRecords = opened.records->Size();
  opened.sizeBytes = opened.records->SizeBytes();
  // Both sizes are taken before the lock goes, so they describe the same state of the file.
  lock.Release();
  // Zero covers an empty file as well as one shorter than a single record.
  if (opened.wholeRecords == 0) throw BulkFailure{NoHeaderProblem(opened.sizeBytes)};
  return opened;
}

}  // namespace quav
