/*
 * Gives the song commands their common steps around a change in the store. FindSong reads one
 * record and closes the file again, so nothing is held open while the command builds its change.
 * The store's answer then goes through RequireDone, which turns a refusal into a BulkFailure, and
 * the size FindSong saw goes to WarnOfDroppedTail. CheckSongFields stands apart from the file and
 * can run before it is opened.
 */
#include "quavsongs/song_edit_support.h"

#include <algorithm>
#include <vector>

#include "interchange/song_fields.h"
#include "platform/text/message_text.h"
#include "quavsongs/bulk_failure.h"
#include "quavsongs/song_file_reading.h"

namespace quav {
namespace {

// A typed value as a reader's field, so it is checked by the same rules.
std::optional<FieldText> AsField(const std::optional<std::string>& value) {
  // Not given stays distinct from given but empty, which becomes a field holding empty text.
  if (!value) return std::nullopt;
  FieldText field;
  field.Put(*value);
  return field;
}

// The pointer leads into the caller's optional, which must outlive its use; null means not given.
const FieldText* Given(const std::optional<FieldText>& field) { return field ? &*field : nullptr; }

}  // namespace

SongFound FindSong(FileSystem& files, std::int32_t number) {
  OpenedSongFile file = OpenSongFileWithHeader(files);
  SongFound found;
  // The header is not a song, so 21 whole records make 20 songs. OpenSongFileWithHeader has
  // refused zero records, so this cannot go below 0, and the cap is applied before the cast to
  // keep it in range.
  found.count = static_cast<std::int32_t>(std::min<std::int64_t>(file.wholeRecords - 1, INT32_MAX));
  found.sizeBytes = file.sizeBytes;
  // This must precede the Seek: number 0 would otherwise read the header record as a song.
  RequireSongNumber(number, found.count);
  file.records->Seek(number);
  file.records->Read(found.song);
  file.records->Close();
  return found;
}

std::string NoSuchSongProblem(std::int32_t number, std::int32_t count) {
  return "no song " + std::to_string(number) + ": SONGS.DAT holds " +
         Counted(count, "song", "songs") +
         (count > 0 ? ", numbered 1 to " + std::to_string(count) : std::string());
}

void RequireSongNumber(std::int32_t number, std::int32_t count) {
  if (number < 1 || number > count) throw BulkFailure{NoSuchSongProblem(number, count)};
}

void RequireDone(const SongEditResult& result, std::int32_t number) {
  switch (result.outcome) {
    case SongEditOutcome::kDone: return;
    case SongEditOutcome::kStale:
      throw BulkFailure{"SONGS.DAT changed meanwhile: song " + std::to_string(number) +
                        " is not the song read; nothing written"};
    // The count is the store's, taken from the result, since the one FindSong saw may be out of
    // date.
    case SongEditOutcome::kNoSuchSong: throw BulkFailure{NoSuchSongProblem(number, result.count)};
    case SongEditOutcome::kNoSongFile: throw BulkFailure{MissingSongFileProblem()};
    case SongEditOutcome::kNoHeader:
      throw BulkFailure{"SONGS.DAT changed meanwhile and has no header record; nothing written"};
    case SongEditOutcome::kFull:
      throw BulkFailure{"SONGS.DAT holds " + Counted(result.count, "song", "songs") + ", and " +
                        std::to_string(kMaxSongs) + " is the most it can number; nothing written"};
  }
}

void WarnOfDroppedTail(long long sizeBytes, TextSink& err) {
  const long long partial = PartialRecordBytes(sizeBytes);
  if (partial == 0) return;
  err.Write(std::string(kProgramPrefix) + "warning: the partial record of " +
            std::to_string(partial) + " bytes at the end of SONGS.DAT was dropped\n");
}

bool CheckSongFields(const SongFieldOptions& given, CheckedFields& checked, TextSink& err) {
  const std::optional<FieldText> level = AsField(given.level);
  const std::optional<FieldText> title = AsField(given.title);
  const std::optional<FieldText> clue = AsField(given.clue);
  const std::optional<FieldText> lyrics = AsField(given.lyrics);
  EncodedSong encoded;
  std::vector<InputProblem> problems;
  // A level or title not given makes no whole song, which is no problem
  // here: only the problems of the fields given count.
  SongFromFields({Given(level), Given(title), Given(clue), Given(lyrics)}, 0, given.lossy, encoded,
                 problems, TextOrigin::kCommandLine);
  const SongInput song = PlainSong(encoded);
  checked.standIns = encoded.standIns;
  // Every problem is written before the return, so the user can mend all the fields at once.
  for (const InputProblem& problem : problems) {
    err.Write(std::string(kProgramPrefix) + problem.text + "\n");
  }
  if (!problems.empty()) return false;
  // Only the fields given are copied; the others stay empty optionals, which SetSong reads as
  // "keep the stored value".
  if (level) checked.level = song.level;
  if (title) checked.title = song.title;
  if (clue) checked.clue = song.clue;
  if (lyrics) checked.lyrics = song.lyrics;
  return true;
}

}  // namespace quav
