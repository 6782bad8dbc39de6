#include "bulk/song_file_reading.h"

#include <sys/stat.h>

#include "bulk/bulk_failure.h"
#include "platform/dos_error.h"
#include "platform/file_lock.h"
#include "platform/run_time_error.h"
#include "songfile/song_record.h"
#include "songfile/song_store.h"

namespace quav {

std::string NoHeaderProblem(long long sizeBytes) {
  return std::string(kSongFileLocation) + ": no header record (the file is " +
         std::to_string(sizeBytes) + " bytes)";
}

std::string MissingSongFileProblem() {
  return std::string(kSongFileLocation) + ": no such file in this directory";
}

long long SongFileSizeBytes(FileSystem& files) {
  const std::optional<SongFilePlace> place = LocateSongFile(files, kSongFileLocation);
  if (!place) RaiseRunTimeError(2, kSongFileLocation);
  struct stat info {};
  const int stated = files.Lstat(place->target, &info);
  if (stated < 0) RaiseRunTimeError(DosCodeForErrno(-stated), kSongFileLocation);
  return static_cast<long long>(info.st_size);
}

OpenedSongFile OpenSongFileForReading(FileSystem& files) {
  DirectoryLock lock(files, kSongFileLocation);
  const std::optional<SongFilePlace> place = LocateSongFile(files, kSongFileLocation);
  if (!place) throw BulkFailure{MissingSongFileProblem()};
  OpenedSongFile opened;
  opened.records = std::make_unique<RecordFile>(files, kSongRecordSize, kSongFileLocation);
  opened.records->OpenForReading(place->target);
  opened.wholeRecords = opened.records->Size();
  struct stat info {};
  const int stated = files.Lstat(place->target, &info);
  if (stated < 0) RaiseRunTimeError(DosCodeForErrno(-stated), kSongFileLocation);
  opened.sizeBytes = static_cast<long long>(info.st_size);
  lock.Release();
  if (opened.wholeRecords == 0) throw BulkFailure{NoHeaderProblem(opened.sizeBytes)};
  return opened;
}

}  // namespace quav
