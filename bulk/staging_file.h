#pragma once
// Where import keeps the songs it has accepted until the whole input is
// checked: encoded records in a file with no name, so the input is never
// held in memory and nothing is left behind however the program ends. It is
// made beside the song file (on the same file system, which has room for
// it) under a name of this process's own and unlinked at once.

#include <cstdint>
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/record_file.h"
#include "songfile/song_record.h"

namespace quav {

class StagingFile {
 public:
  StagingFile(FileSystem& files, const std::string& directory);

  void Append(const RecordBytes& record) { records_.Write(record); }
  std::int64_t Count() { return records_.Size(); }
  // Reading from the first record on; may be done again.
  void Rewind() { records_.Seek(0); }
  void Read(RecordBytes& record) { records_.Read(record); }

 private:
  RecordFile records_;
};

}  // namespace quav
