#pragma once
// SONGS.DAT opened for reading, as export and check see it: found ignoring
// case (a link followed), opened read-only and measured under the directory
// lock, which is let go at once. Adds only append and every rewrite renames
// a new file in, so the records counted here stay what the open file holds
// while the caller reads them without the lock.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/record_file.h"

namespace quav {

inline constexpr const char* kSongFileLocation = "SONGS.DAT";
inline constexpr const char* kTempLocation = "songs.Tmp";

struct OpenedSongFile {
  std::unique_ptr<RecordFile> records;  // at record 0
  std::int64_t wholeRecords = 0;        // the header included
  long long sizeBytes = 0;
};

// A missing SONGS.DAT, or one without a whole header record, is a
// BulkFailure.
OpenedSongFile OpenSongFileForReading(FileSystem& files);

// The one line for a song file without a whole header record.
std::string NoHeaderProblem(long long sizeBytes);
// The one line for a missing song file.
std::string MissingSongFileProblem();

}  // namespace quav
