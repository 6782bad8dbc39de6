#pragma once
// The song data file: SongRecords back to back, the header at position 0 and
// song k at position k.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/record_file.h"
#include "songfile/song_record.h"

namespace quav {

// The names the program uses; on disk they resolve ignoring case, and a new
// data file is created as "SONGS.DAT".
inline constexpr std::string_view kSongFileName = "SONGS.DAT";
inline constexpr std::string_view kSongFileMixedName = "Songs.dat";
inline constexpr std::string_view kTempFileName = "songs.Tmp";

class SongFile {
 public:
  SongFile(FileSystem& files, std::string location)
      : file_(files, kSongRecordSize, std::move(location)) {}

  RecordFile& Records() { return file_; }
  void Read(RecordBytes& bytes) { file_.Read(bytes); }
  void Write(const RecordBytes& bytes) { file_.Write(bytes); }
  void WriteRecord(const SongRecord& record) { file_.Write(EncodeSongRecord(record)); }

 private:
  RecordFile file_;
};

}  // namespace quav
