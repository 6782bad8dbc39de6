#pragma once
// What quavsongs's song-level commands share: SONGS.DAT read whole, a song
// number checked against it, the store's refusals as their lines, and the
// fields typed on the command line checked as import checks a row's.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/file_system.h"
#include "quavsongs/subcommands.h"
#include "quavsongs/text_sink.h"
#include "usecases/song_changes.h"

namespace quav {

// The file as read now. A missing file, or one without a whole header
// record, is a BulkFailure.
SongFileContents ReadSongsWithHeader(FileSystem& files);

// Song `number` of `contents`; a number outside 1 to the count is a
// BulkFailure.
const RecordBytes& SongNumbered(const SongFileContents& contents, std::int32_t number);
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

// After a change of `contents`: the warning import gives when the partial
// record at the end was dropped.
void WarnOfDroppedTail(const SongFileContents& contents, TextSink& err);

}  // namespace quav
