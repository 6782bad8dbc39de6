#pragma once
// A change of most of the file for the store's tests: the new SONGS.DAT is
// the old header and nothing else, as a replace by no songs leaves it.

#include "platform/files/record_file.h"
#include "songfile/song_store.h"

namespace quav::test {

class KeepHeader final : public SongFileChange {
 public:
  void WriteNewFile(RecordFile* old, RecordFile& fresh) override {
    RecordBytes header;
    old->Read(header);
    fresh.Write(header);
  }
};

}  // namespace quav::test
