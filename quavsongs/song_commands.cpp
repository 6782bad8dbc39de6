// show, find, set, add, move and delete: one song at a time, each through
// the store's song-level reads and changes. A change names the song it read
// by its tag, so an edit made by another program in between is refused, not
// overwritten.

#include <algorithm>
#include <string>

#include "interchange/song_export_writer.h"
#include "interchange/song_fields.h"
#include "platform/text/cp437_conversion.h"
#include "platform/text/message_text.h"
#include "quavsongs/bulk_failure.h"
#include "quavsongs/header_mark.h"
#include "quavsongs/song_edit_support.h"
#include "quavsongs/song_file_reading.h"
#include "quavsongs/stand_in_line.h"
#include "quavsongs/subcommands.h"
#include "songfile/record_walk.h"
#include "songfile/scramble.h"
#include "songfile/song_matcher.h"
#include "usecases/song_addition.h"
#include "usecases/song_changes.h"

namespace quav {
namespace {

// The command line shows no file tag, so its edits take none on their way.
constexpr bool kTellFileTag = false;

// Writes one song as export writes it.
void WriteSong(const SongExportWriter& writer, StoredRecord record, std::string& text) {
  // The three texts go to the writer as the record stores them, still scrambled, where SetSong
  // unscrambles them first; that is why both writers here are constructed with ScrambleOffset.
  const StoredSongFields fields(record);
  writer.Song(text, fields.Number(), fields.Level(), AsChars(fields.Title()),
              AsChars(fields.Clue()), AsChars(fields.Lyrics()));
}

}  // namespace

// A missing file or a number out of range leaves as a BulkFailure from FindSong before anything
// reaches `out`, so the message sink stays unused.
int ShowSong(FileSystem& files, const ShowOptions& options, TextSink& out, TextSink&) {
  const SongFound found = FindSong(files, options.number);
  const RecordBytes& song = found.song;
  const SongExportWriter writer(options.format, ScrambleOffset);
  std::string text;
  writer.Begin(text);
  WriteSong(writer, StoredRecord(song), text);
  out.Write(text);
  return 0;
}

// The matches are collected in `text` and written only after the whole walk, so a read that fails
// halfway leaves no partial export on `out`; the cost is memory for all the matches.
int FindSongs(FileSystem& files, const FindOptions& options, TextSink& out, TextSink& err) {
  std::optional<char> level;
  if (options.level) {
    // An absent level lets songs of every level through, while one given but not readable as a
    // level stops the command before the file is opened.
    level = LevelFromText(*options.level);
    if (!level) throw BulkFailure{BadLevelText(*options.level)};
  }
  std::string wanted;
  Cp437Problems problems;
  // Songs are stored in CP437, so the UTF-8 text is converted before it is compared. Any problem
  // in the conversion ends the command rather than starting a search for a different text.
  AppendUtf8AsCp437(wanted, options.text, {}, problems);
  if (problems.Any()) {
    throw BulkFailure{"the text to find: " + DescribeCp437Problems(problems)};
  }
  const SongMatcher matcher(wanted, options.search);

  OpenedSongFile song = OpenSongFileWithHeader(files);
  const SongExportWriter writer(options.format, ScrambleOffset);
  std::string text;
  writer.Begin(text);
  std::int64_t found = 0;
  // Record 0 is the header and song N is record N, so the walk has to start at 1.
  song.records->Seek(1);
  ForEachRecord(*song.records, song.wholeRecords, [&](StoredRecord record, std::int64_t) {
    const StoredSongFields fields(record);
    // A return inside the lambda skips only this record; the walk goes on with the next.
    if (level && fields.Level() != *level) return;
    if (!matcher.Matches(fields)) return;
    ++found;
    WriteSong(writer, record, text);
  });
  song.records->Close();
  // The counter decides, not whether `text` is empty, because Begin has already had its turn at
  // `text` before the first song.
  if (found == 0) {
    // Said, so that an empty answer is not taken for a failure to search.
    err.Write(std::string(kProgramPrefix) + "no song matches " + InQuotes(options.text) +
              (level ? std::string(" at level ") + *level : std::string()) + "\n");
    return 1;
  }
  out.Write(text);
  return 0;
}

// The typed fields are checked first, so a bad one is reported without the file being opened. Then
// the stored song is read, the given fields are laid over it, and the whole record is replaced.
int SetSong(FileSystem& files, const SetOptions& options, TextSink& out, TextSink& err) {
  CheckedFields given;
  if (!CheckSongFields(options.fields, given, err)) return 1;
  const SongFound found = FindSong(files, options.number);
  const RecordBytes& old = found.song;
  const StoredSongFields fields{StoredRecord(old)};
  // Given and stored values must be in the same plain CP437 form before EncodeSong, hence the
  // unscrambling. What counts is whether a field was given, not whether it is empty: with only a
  // title given, the level, clue and lyrics come from the old record.
  const std::string title = given.title.value_or(Unscrambled(fields.Title()));
  const std::string clue = given.clue.value_or(Unscrambled(fields.Clue()));
  const std::string lyrics = given.lyrics.value_or(Unscrambled(fields.Lyrics()));
  RecordBytes song;
  EncodeSong({.level = given.level.value_or(fields.Level()),
              .clue = clue,
              .title = title,
              .lyrics = lyrics},
             song);
  const SongEditResult result = ReplaceSongAt(
      files, kBulkLocations, options.number, TagOfRecord(old), song, "quavsongs set", kTellFileTag);
  // This throws for every outcome but kDone, so the warning and the success line below are reached
  // only once the change is made.
  RequireDone(result, options.number);
  WarnOfDroppedTail(found.sizeBytes, err);
  out.Write("changed song " + std::to_string(options.number) + "\n");
  err.Write(StandInLine(given.standIns));
  return 0;
}

int AddOneSong(FileSystem& files, const AddOptions& options, TextSink& out, TextSink& err) {
  const std::optional<std::int32_t> mark = ChosenHeaderMark(files, options.markChoice);
  CheckedFields given;
  if (!CheckSongFields(options.fields, given, err)) return 1;
  const std::string clue = given.clue.value_or("");
  const std::string lyrics = given.lyrics.value_or("");
  RecordBytes song;
  // Level and title must hold values here. AddOptions demands them of the caller, and
  // CheckSongFields does not report a missing one.
  EncodeSong({.level = *given.level, .clue = clue, .title = *given.title, .lyrics = lyrics}, song);
  // As import does: a file without a header is refused, and a new one needs
  // the mark, before anything is written.
  const AddResult added = AddSongAtEnd(
      files, {.location = kSongFileLocation, .headerMark = mark, .by = "quavsongs add"}, song);
  switch (added.outcome) {
    case AddOutcome::kAdded: break;
    case AddOutcome::kNoHeader: throw BulkFailure{NoHeaderProblem(added.sizeBytes)};
    case AddOutcome::kFull:
      throw BulkFailure{"SONGS.DAT is full: " + Counted(kMaxSongs, "song", "songs") +
                        "; nothing added"};
    case AddOutcome::kNoSongFile:
      throw BulkFailure{MissingSongFileProblem() +
                        "; --mark or --config gives the header for a new one"};
  }
  // The song goes at the end, so its number is also the new count: number 20 gives "added song 20;
  // SONGS.DAT now holds 20 songs".
  const std::int32_t number = added.number;
  out.Write("added song " + std::to_string(number) + "; SONGS.DAT now holds " +
            Counted(number, "song", "songs") + "\n");
  err.Write(StandInLine(given.standIns));
  return 0;
}

int MoveSong(FileSystem& files, const MoveOptions& options, TextSink& out, TextSink& err) {
  const SongFound found = FindSong(files, options.from);
  // FindSong has checked only `from`. The target must be an existing position too: with 20 songs,
  // 20 is accepted and 21 refused.
  RequireSongNumber(options.to, found.count);
  RequireDone(MoveSongTo(files, kBulkLocations, options.from, options.to, TagOfRecord(found.song),
                         "quavsongs move", kTellFileTag),
              options.from);
  WarnOfDroppedTail(found.sizeBytes, err);
  out.Write("moved song " + std::to_string(options.from) + " to " + std::to_string(options.to) +
            "\n");
  return 0;
}

int DeleteOneSong(FileSystem& files, const DeleteOptions& options, TextSink& out, TextSink& err) {
  const SongFound found = FindSong(files, options.number);
  const SongEditResult result =
      DeleteSongAt(files, kBulkLocations, options.number, TagOfRecord(found.song),
                   "quavsongs delete", kTellFileTag);
  RequireDone(result, options.number);
  WarnOfDroppedTail(found.sizeBytes, err);
  // The count comes from the store's result rather than from `found`, because the file was closed
  // after FindSong and its count may have changed before the delete.
  out.Write("deleted song " + std::to_string(options.number) + "; SONGS.DAT now holds " +
            Counted(result.count, "song", "songs") + "\n");
  return 0;
}

}  // namespace quav
