#pragma once
// How the song store puts each change it makes into the history, under the
// lock it holds for the change: a whole-file change is recorded after the
// new file is synced and before it is renamed in; an append after the song
// is on disk. A change the history is turned off for is not recorded.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/file_system.h"
#include "songfile/song_file_scan.h"
#include "songfile/song_history.h"
#include "songfile/song_record.h"

namespace quav {

// The file at `oldPath` (empty: there is none) is about to be replaced by
// the finished file at `newPath`. The number of the entry written (0: none),
// which VoidLatestChange takes back when the file at `path` (SONGS.DAT) is
// still the file before after a failure to put the new file in place.
// `scans`, when the change made them of exactly those two files, spare
// reading them.
std::uint64_t RecordReplacement(FileSystem& files, const std::string& oldPath,
                                const std::string& newPath, const HistoryNote* note,
                                const std::string& location, const ScansOfChange* scans = nullptr);
void VoidLatestChange(FileSystem& files, const std::string& path, const std::string& location);

// An append: made before the song is written (the file as it is), Begin
// just before the write, Finish once the song is on disk (the number of the
// entry written, 0: none), Failed when the write or its sync failed.
//
// The entry is written after the song, and one a crash kept from being
// written is found at the next opening from the songs after the file the
// history's latest entry names. Where there is no such file to start from
// (the history lists nothing yet, or SONGS.DAT was changed behind its back)
// the entry is written ahead instead, as for a whole-file change, and taken
// off again while SONGS.DAT is still the file before.
class AppendRecording {
 public:
  AppendRecording(FileSystem& files, const std::string& path, const HistoryNote* note,
                  const std::string& location);
  void Begin(const RecordBytes& song);
  std::uint64_t Finish(const RecordBytes& song);
  void Failed();

 private:
  std::uint64_t Record(const RecordBytes& song, const FileStamp& afterStamp);

  FileSystem& files_;
  std::string path_;
  std::string location_;
  SongHistory history_;
  const HistoryNote* note_;
  FileState before_;
  std::size_t records_ = 0;         // whole records before the append
  std::vector<std::uint8_t> tail_;  // the partial record it writes over
  bool on_ = false;
  std::uint64_t listedAhead_ = 0;  // the entry Begin wrote, 0: none
};

}  // namespace quav
