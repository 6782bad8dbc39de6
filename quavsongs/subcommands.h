#pragma once
// quavsongs's subcommands, each callable in-process: the file system seam,
// the options the command line gave, and where output and messages go. Each
// returns the exit status (0 or 1) after writing its own messages to `err`;
// a failed file operation raises RunTimeError, which the caller turns into
// its one line (quavsongs/main.cpp does). All paths are relative to the current
// directory, where SONGS.DAT is looked for.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interchange/byte_source.h"
#include "interchange/export_format.h"
#include "interchange/text_encoding.h"
#include "platform/files/file_system.h"
#include "platform/text/cp437_conversion.h"
#include "quavsongs/text_sink.h"
#include "songfile/song_file_contents.h"
#include "songfile/song_matcher.h"

namespace quav {

// Where the header mark comes from: --mark N, --config CFGNAME, or neither.
struct MarkChoice {
  std::optional<std::int32_t> mark;
  std::string configName;  // empty: none
};

struct ExportOptions {
  std::optional<ExportFormat> format;  // none: from the output's extension, else CSV
  std::string outputPath;              // empty: standard output
  std::string inputPath;               // a song file to read; empty: SONGS.DAT
};

struct ImportOptions {
  std::string inputPath;               // "-": standard input
  std::optional<ExportFormat> format;  // none: from the input's extension, else CSV
  bool replace = false;
  bool allowEmpty = false;  // a replace by no songs at all is meant
  bool noBackup = false;    // a replace keeps no SONGS.BAK
  bool lossy = false;
  std::optional<char> delimiter;  // CSV; none: a comma
  TextEncoding encoding = TextEncoding::kUtf8;
  std::vector<std::string> ignoredColumns;  // --ignore-column: not read
  MarkChoice markChoice;
  // The fileTag of SONGS.DAT as a reader saw it (kNoFileTag: none there).
  // Compared under the lock with the file the import would change, so a
  // change made anywhere since is refused and nothing is written.
  std::optional<SongTag> expectedFileTag;
};

struct CheckOptions {
  MarkChoice markChoice;
  bool noBackup = false;  // repair keeps no SONGS.BAK
};

// Song-level commands. N is a song number as typed: one outside 1 to the
// count is exit status 1 with one line.
struct ShowOptions {
  std::int32_t number = 0;
  ExportFormat format = ExportFormat::kCsv;
};

struct FindOptions {
  std::string text;                  // UTF-8
  std::optional<std::string> level;  // as typed: 1 to 5 or a level's name
  ExportFormat format = ExportFormat::kCsv;
  SongSearch search;  // the texts looked in (--field), whole words (--word)
};

// The fields set and add were given, as typed (UTF-8), checked as import
// checks a row's.
struct SongFieldOptions {
  std::optional<std::string> level;
  std::optional<std::string> title;
  std::optional<std::string> clue;
  std::optional<std::string> lyrics;
  bool lossy = false;
};

struct SetOptions {
  std::int32_t number = 0;
  SongFieldOptions fields;
};

struct AddOptions {
  SongFieldOptions fields;  // level and title given
  MarkChoice markChoice;
};

struct MoveOptions {
  std::int32_t from = 0;
  std::int32_t to = 0;
};

struct DeleteOptions {
  std::int32_t number = 0;
};

// undo and redo: the latest change taken back, or the latest undone put back.
struct StepOptions {
  bool redo = false;
};

// restore ID: SONGS.DAT as it was right after change ID.
struct RestoreOptions {
  std::uint64_t id = 0;
};

// history: the latest changes, one of them in full (show ID), or the
// history's limits changed.
struct HistoryOptions {
  std::optional<std::uint64_t> show;  // history show ID
  std::int64_t most = 20;             // -n
  bool jsonl = false;
  std::optional<std::int64_t> keep;
  std::optional<std::int64_t> maxMebibytes;
  std::optional<bool> on;
};

// diff FILE1 FILE2: two song files compared song by song.
struct DiffOptions {
  std::string first;
  std::string second;
};

// serve: the web editor's server, run by the program's main from web/.
inline constexpr std::uint16_t kDefaultServePort = 8437;
struct ServeOptions {
  std::uint16_t port = kDefaultServePort;  // 0: the system chooses
  std::string bind = "127.0.0.1";
  MarkChoice markChoice;
};

int ExportSongs(FileSystem& files, const ExportOptions& options, TextSink& out, TextSink& err);
// `standardInput` is read when the input path is "-".
int ImportSongs(FileSystem& files, const ImportOptions& options, ByteSource& standardInput,
                TextSink& out, TextSink& err);
int CheckSongs(FileSystem& files, const CheckOptions& options, TextSink& out, TextSink& err);
int RepairSongs(FileSystem& files, const CheckOptions& options, TextSink& out, TextSink& err);
int ShowSong(FileSystem& files, const ShowOptions& options, TextSink& out, TextSink& err);
// Exit status 1, with one line on `err` and nothing on `out`, when no song
// matches.
int FindSongs(FileSystem& files, const FindOptions& options, TextSink& out, TextSink& err);
int SetSong(FileSystem& files, const SetOptions& options, TextSink& out, TextSink& err);
int AddOneSong(FileSystem& files, const AddOptions& options, TextSink& out, TextSink& err);
int MoveSong(FileSystem& files, const MoveOptions& options, TextSink& out, TextSink& err);
int DeleteOneSong(FileSystem& files, const DeleteOptions& options, TextSink& out, TextSink& err);
// Exit status 1, with one line, when there is nothing to take back or put
// back, or SONGS.DAT is not the file the history knows.
int StepThroughHistory(FileSystem& files, const StepOptions& options, TextSink& out, TextSink& err);
int RestoreVersion(FileSystem& files, const RestoreOptions& options, TextSink& out, TextSink& err);
int ShowHistory(FileSystem& files, const HistoryOptions& options, TextSink& out, TextSink& err);
// Exit status 0 when the files are equal, 1 when they are not, 2 when one
// cannot be read.
int DiffSongFiles(FileSystem& files, const DiffOptions& options, TextSink& out, TextSink& err);

}  // namespace quav
