#pragma once
// The one check before a song is added or songs are imported: SONGS.DAT must
// have its header record, or, when there is no file, a header mark must be at
// hand for the new one. Made before anything is read or written, so a refusal
// leaves everything as it was.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/file_system.h"
#include "songfile/song_store.h"

namespace quav {

struct HeaderOrMark {
  enum class State {
    kHeader,       // the file is there with its header record
    kNewWithMark,  // no file, and a mark to make its header from
    kNoHeader,     // a file without one whole record: refused
    kNoFileNoMark  // no file and no mark: refused
  };
  State state = State::kHeader;
  // The file as it was read, its records closed (they are read again under
  // the lock); none when there is no file.
  std::optional<OpenedSongFile> file;

  // The songs of a file with its header: its whole records after the header.
  std::int64_t Songs() const { return state == State::kHeader ? file->wholeRecords - 1 : 0; }
};

HeaderOrMark CheckHeaderOrMark(FileSystem& files, const std::string& location,
                               const std::optional<std::int32_t>& mark);

}  // namespace quav
