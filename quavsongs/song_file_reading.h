#pragma once
// SONGS.DAT as quavsongs's commands open it for reading: through the store,
// with the commands' own lines for a file that is missing or has no whole
// header record.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/file_system.h"
#include "songfile/header_or_mark.h"
#include "songfile/song_store.h"

namespace quav {

inline constexpr const char* kSongFileLocation = "SONGS.DAT";
inline constexpr const char* kTempLocation = "songs.Tmp";
inline const StoreLocations kBulkLocations{kSongFileLocation, kTempLocation};

// A missing SONGS.DAT, or one without a whole header record, is a
// BulkFailure.
OpenedSongFile OpenSongFileWithHeader(FileSystem& files);

// SONGS.DAT with its header, or none and a mark for a new one's header: the
// check before an add or an import, a BulkFailure when it fails.
HeaderOrMark RequireHeaderOrMark(FileSystem& files, const std::optional<std::int32_t>& mark);

// The one line for a song file without a whole header record.
std::string NoHeaderProblem(long long sizeBytes);
// The one line for a missing song file.
std::string MissingSongFileProblem();

}  // namespace quav
