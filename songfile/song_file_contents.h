#pragma once
// SONGS.DAT read whole at one moment, and the tags that tell whether a
// record, or the whole file, is still what a reader saw: a caller that read a
// song passes back the tag of what it read, so a change made elsewhere in
// between is refused instead of overwritten (usecases/song_changes.h).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "songfile/song_record.h"
#include "songfile/song_store.h"

namespace quav {

// Identifies one record's bytes (its number included, so a song that moved
// has a new tag). Equal bytes give equal tags, in every program and run.
using SongTag = std::uint64_t;
SongTag TagOfRecord(std::span<const std::uint8_t, kSongRecordSize> bytes);
// The same mix over any bytes (a record's tag is this over its 401 bytes).
SongTag TagOfBytes(std::span<const std::uint8_t> bytes);
// The same for a whole file's bytes (SongFileContents::fileTag), made from
// the tag of each whole record and the bytes of a partial one after them;
// with `recordTags` those record tags are kept too, so a reader that needs
// both reads every byte once.
SongTag TagOfFile(std::span<const std::uint8_t> bytes, std::vector<SongTag>* recordTags = nullptr);
// The same made as a file is written record by record, its length known
// from the start: Add each whole record in order, then Finish with the
// partial record after them (none: empty).
class FileTagMaker {
 public:
  explicit FileTagMaker(std::size_t length);
  void Add(std::span<const std::uint8_t, kSongRecordSize> record);
  void AddTag(SongTag record);  // the same, given the record's tag
  SongTag Finish(std::span<const std::uint8_t> tail);

 private:
  std::uint64_t tag_;
};
// The fileTag a reader is given when there is no SONGS.DAT.
inline constexpr SongTag kNoFileTag = 0;

// SONGS.DAT as read under the lock at one moment.
struct SongFileContents {
  bool exists = false;
  std::vector<RecordBytes> records;  // the header first; a partial record at the end is left out
  std::vector<SongTag> tags;         // tags[k] is TagOfRecord(records[k])
  long long sizeBytes = 0;           // as found, a partial record included
  // Changes whenever any byte of the file changes, whoever changed it.
  SongTag fileTag = kNoFileTag;

  std::int32_t SongCount() const {
    return records.empty() ? 0 : static_cast<std::int32_t>(records.size() - 1);
  }
};

// The fileTag of SONGS.DAT at `path` as it is now, read as bytes (a partial
// record included), for a change that must see the very file a reader
// tagged; called under the lock. Every failed file operation raises the
// run-time error stop at `location`.
SongTag FileTagAt(FileSystem& files, const std::string& path, const std::string& location);

// Reads the whole file. A missing SONGS.DAT is `exists == false`, not an
// error; a failed file operation raises the run-time error stop.
SongFileContents ReadSongFile(FileSystem& files, const std::string& location);

}  // namespace quav
