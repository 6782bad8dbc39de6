#pragma once
// Where import keeps the songs it has accepted until the whole input is
// checked, so the input is never held in memory and nothing is left behind
// however the program ends. Where the system allows it the songs go straight
// into the new song file, prepared by the store with no name beside
// SONGS.DAT: each record once, at its final place and with its final number.
// Elsewhere (no O_TMPFILE) they go into a file of their own, made beside the
// song file (on the same file system, which has room for it) under a name of
// this process's own and unlinked at once; ChangeSongFile then reads them
// back into songs.Tmp, as it does when the prepared file no longer fits.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/files/file_system.h"
#include "platform/files/record_file.h"
#include "songfile/song_record.h"
#include "songfile/song_store.h"

namespace quav {

class StagingFile {
 public:
  // Songs for a new file whose first imported song is number `first`, beside
  // `found` (the song file as read, or null when there is none).
  StagingFile(FileSystem& files, const OpenedSongFile* found, std::int64_t first);

  // Numbers the record as the next song from `first` on and keeps it.
  void Append(RecordBytes& record);
  std::int64_t Count() const { return count_; }
  // Reading from the first song on; may be done again.
  void Rewind() { records_->Seek(start_); }
  void Read(RecordBytes& record) { records_->Read(record); }
  // The new file the songs were written into, or null for a file of their own.
  PreparedSongFile* Prepared() { return prepared_.get(); }

 private:
  std::unique_ptr<PreparedSongFile> prepared_;
  std::optional<RecordFile> own_;
  RecordFile* records_ = nullptr;
  std::int64_t first_;
  std::int64_t start_ = 0;  // the record of records_ the first song is at
  std::int64_t count_ = 0;
};

}  // namespace quav
