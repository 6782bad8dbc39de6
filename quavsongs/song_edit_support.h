#pragma once
// What quavsongs's song-level commands share: the songs a command names read
// alone from SONGS.DAT, a song number checked against its count, the store's refusals as their
// lines, and the fields typed on the command line checked as import checks a row's.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/file_system.h"
#include "quavsongs/subcommands.h"
#include "quavsongs/text_sink.h"
#include "usecases/song_changes.h"

namespace quav {

// Song `number` as SONGS.DAT holds it now, read alone (so the largest file
// costs a record's memory, not the file's), with the file's song count and
// size (a partial record included) at that moment. A missing file, one
// without a whole header record, or a number outside 1 to the count is a
// BulkFailure.
struct SongFound {
  RecordBytes song{};
  std::int32_t count = 0;
  long long sizeBytes = 0;
};
SongFound FindSong(FileSystem& files, std::int32_t number);
// A number outside 1 to `count` is a BulkFailure.
void RequireSongNumber(std::int32_t number, std::int32_t count);
std::string NoSuchSongProblem(std::int32_t number, std::int32_t count);

// A change the store refused, as its BulkFailure; kDone passes.
void RequireDone(const SongEditResult& result, std::int32_t number);

// The fields given, as the file stores them (CP437, not scrambled).
struct CheckedFields {
  std::optional<char> level;
  std::optional<std::string> title;
  std::optional<std::string> clue;
  std::optional<std::string> lyrics;
  Cp437StandIns standIns;  // --lossy: what was stored for characters CP437 lacks
};
// False, after writing each problem to `err` as its own line, when a field
// given is over its length, not a level, or has a character with no code
// page 437 form.
bool CheckSongFields(const SongFieldOptions& given, CheckedFields& checked, TextSink& err);

// After a change of a file of `sizeBytes`: the warning import gives when the
// partial record at the end was dropped.
void WarnOfDroppedTail(long long sizeBytes, TextSink& err);

}  // namespace quav
