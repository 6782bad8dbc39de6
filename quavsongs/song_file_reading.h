#pragma once
// SONGS.DAT as quavsongs's commands open it for reading: through the store,
// with the commands' own lines for a file that is missing or has no whole
// header record.

#include <string>

#include "platform/files/file_system.h"
#include "songfile/song_store.h"

namespace quav {

inline constexpr const char* kSongFileLocation = "SONGS.DAT";
inline constexpr const char* kTempLocation = "songs.Tmp";
inline const StoreLocations kBulkLocations{kSongFileLocation, kTempLocation};

// A missing SONGS.DAT, or one without a whole header record, is a
// BulkFailure.
OpenedSongFile OpenSongFileWithHeader(FileSystem& files);

// The one line for a song file without a whole header record.
std::string NoHeaderProblem(long long sizeBytes);
// The one line for a missing song file.
std::string MissingSongFileProblem();

}  // namespace quav
