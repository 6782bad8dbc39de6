#pragma once
// The song data file's names: records back to back, the header at position 0
// and song k at position k (songfile/song_record.h).

#include <string_view>

namespace quav {

// The names the program uses; on disk they resolve ignoring case, and a new
// data file is created as "SONGS.DAT".
inline constexpr std::string_view kSongFileName = "SONGS.DAT";
inline constexpr std::string_view kSongFileMixedName = "Songs.dat";
inline constexpr std::string_view kTempFileName = "songs.Tmp";
// The old file, kept beside it by a change that asks for a backup.
inline constexpr std::string_view kBackupFileName = "SONGS.BAK";

}  // namespace quav
