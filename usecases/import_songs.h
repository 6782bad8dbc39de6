#pragma once
// import: songs from CSV or JSON Lines added to SONGS.DAT, or put in place of
// all its songs. The whole input is checked first, without the directory
// lock (the input may be a slow pipe); the accepted songs wait, encoded, in
// a staging file, which where the system allows it is the new file itself,
// unnamed until it is complete. Only when no row has a problem is the new
// file finished, under the lock, and renamed into place by the store.
//
// It prints nothing: what happened comes back as an ImportOutcome, which
// each front end puts in its own words. A failed file operation raises the
// run-time error stop, as every store call does.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "interchange/byte_source.h"
#include "interchange/export_format.h"
#include "interchange/song_fields.h"
#include "interchange/text_encoding.h"
#include "platform/files/file_system.h"
#include "platform/text/cp437_conversion.h"
#include "songfile/song_file_contents.h"
#include "songfile/song_store.h"

namespace quav {

struct ImportRequest {
  StoreLocations locations;  // where failures of the song file's work are reported
  ExportFormat format = ExportFormat::kCsv;
  // The input, opened once SONGS.DAT is found fit to take songs (so a song
  // file that cannot take any is told before a missing input). Its failures
  // are its own; it is called once.
  std::function<ByteSource&()> openInput;
  TextEncoding encoding = TextEncoding::kUtf8;
  std::optional<char> delimiter;  // CSV; none: a comma
  bool lossy = false;             // a character CP437 lacks is stored as a look-alike
  // Columns (CSV) or keys (JSON Lines) not read, whatever they hold; a song's
  // own may be named too, but title and level are still needed.
  std::vector<std::string> ignoredColumns = {};
  bool replace = false;     // the input's songs in place of all the old ones
  bool allowEmpty = false;  // a replace by no songs at all is meant
  bool keepBackup = true;   // a replace keeps the old file as SONGS.BAK
  // The header of a new SONGS.DAT; none: a missing file is kNoSongFile.
  std::optional<std::int32_t> headerMark;
  // The fileTag of SONGS.DAT as a reader saw it (kNoFileTag: none there).
  // Compared under the lock with the file the import would change, so a
  // change made anywhere since is refused and nothing is written.
  std::optional<SongTag> expectedFileTag;
  std::string by;  // who asks, for the change's description: "quavsongs import"
  // Tell the fileTag of SONGS.DAT as the import left it (ImportOutcome),
  // which takes reading the new file back under the lock.
  bool tellFileTag = false;
};

// What a rejected row or input is about, for the advice a front end adds.
enum class ImportProblemCode {
  kForm,           // the input's form: its header row, a column, the JSON syntax
  kUnknownColumn,  // a column (a key) no song has (`column`; skipped on request)
  kField,          // a field's value: a level, a length, a type
  kNotUtf8,        // a text that is not UTF-8 (in the encoding named)
  kNoCp437Form,    // a character the code page lacks (storable as a look-alike)
  kTooManySongs,   // the row past the most songs SONGS.DAT can hold
  kNoSongs,        // a replace by an empty input, not allowed (line 0)
};

struct ImportProblem {
  std::int64_t line = 0;           // of the input, from 1; 0: the input as a whole
  std::optional<SongField> field;  // the field whose value is wrong
  std::string message;  // in plain words, no advice: `title is 80 characters, at most 75`
  ImportProblemCode code = ImportProblemCode::kForm;
  std::string column = {};  // kUnknownColumn: its name as the input gives it

  friend bool operator==(const ImportProblem&, const ImportProblem&) = default;
};

// The problems an outcome lists; past them only ImportOutcome::problemCount grows.
inline constexpr std::size_t kImportProblemsKept = 20;

enum class ImportStop {
  kImported,     // the songs are in SONGS.DAT
  kProblems,     // the input was rejected: `problems`; nothing written
  kNoHeader,     // SONGS.DAT has no whole header record (`sizeBytes`)
  kNoSongFile,   // no SONGS.DAT, and no header mark to make one
  kNoRoomNow,    // songs added since the input was read leave no room (`songsNow`)
  kFileChanged,  // SONGS.DAT is not the file expectedFileTag names; nothing written
};

struct ImportOutcome {
  ImportStop stop = ImportStop::kImported;
  std::vector<ImportProblem> problems;  // the first kImportProblemsKept, in input order
  std::int64_t problemCount = 0;        // all of them
  bool songFileFound = false;           // SONGS.DAT was there when it was first read
  std::int64_t songsBefore = 0;         // songs it held then
  long long sizeBytes = 0;              // its size then (for kNoHeader, as found)
  std::int64_t accepted = 0;            // songs of the input (imported, when kImported)
  std::int64_t replaced = 0;            // songs a replace put them in place of
  // Songs SONGS.DAT holds afterwards; for kNoRoomNow, the songs it held
  // under the lock.
  std::int64_t songsNow = 0;
  long long droppedTailBytes = 0;    // a partial record at the end, not copied
  Cp437StandIns standIns;            // lossy: what was stored for characters CP437 lacks
  std::optional<BackupMade> backup;  // SONGS.BAK, when the replace kept one
  ChangeDescription change;          // kImported: what the store kept with the change
  // kImported, learnt under the lock the import was made under: the
  // history's entry for it (0: none), and with tellFileTag the fileTag.
  std::uint64_t entry = 0;
  SongTag fileTag = kNoFileTag;
};

ImportOutcome ImportSongsFrom(FileSystem& files, const ImportRequest& request);

}  // namespace quav
