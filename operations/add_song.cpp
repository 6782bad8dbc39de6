// Menu choice 1: collect a song at the keyboard and append it to SONGS.DAT.

#include <cstdint>
#include <string>
#include <string_view>

#include "operations/operations.h"
#include "operations/read_two_line_text.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/directory_search.h"
#include "platform/files/file_lock.h"
#include "songfile/scramble.h"
#include "songfile/song_file.h"
#include "songfile/song_record.h"
#include "songfile/song_store.h"

namespace quav {
namespace {

constexpr std::string_view kLocation = "AddSong, SONGS.DAT";
constexpr int kAddedPauseMs = 1000;

enum class AppendResult { kAdded, kFileFull };

// All file work of an addition, from the presence check to the last close,
// under the directory lock. Sets song.Number.
AppendResult AppendSong(FileSystem& files, std::int32_t headerMark, SongRecord& song) {
  DirectoryLock lock(files, std::string(kLocation));
  const auto found = FindFirstEntry(files, kSongFileName, kAnyEntryKind);
  if (!found || *found != kSongFileName) {
    // The first song: the header and the song are made whole as songs.Tmp
    // and linked into place, so a crash leaves no file or the finished one,
    // never an empty file that would stop every later addition. The link
    // never replaces a file the search missed; the song is then appended.
    song.Number = 1;
    const RecordBytes records[] = {EncodeSongRecord(MakeHeaderRecord(headerMark)),
                                   EncodeSongRecord(song)};
    if (CreateSongFile(files, std::string(kLocation), records)) {
      lock.Release();
      return AppendResult::kAdded;
    }
  }

  SongFile file(files, std::string(kLocation));
  file.Records().OpenExisting(kSongFileName);
  // A file without even the header stops here with a read past the end.
  RecordBytes scratch;
  file.Read(scratch);
  // Whole records only: a partial tail left by damage is overwritten below.
  const std::int64_t records = file.Records().Size();
  if (records > kMaxSongs) {
    file.Records().Close();
    lock.Release();
    return AppendResult::kFileFull;
  }
  song.Number = static_cast<std::int16_t>(records);
  file.Records().Seek(records);
  file.WriteRecord(song);
  file.Records().Sync();  // on disk before the user is told so
  file.Records().Close();
  lock.Release();
  return AppendResult::kAdded;
}

}  // namespace

void AddSong(Workspace& workspace) {
  Console& console = workspace.console;
  SongRecord song;  // Level "0", empty texts, Number 0

  console.ClearScreen();
  console.WriteLine("Add a Song to the Database.");
  console.WriteLine("Choose difficulty Level:");
  console.WriteLine("1. Beginner");
  console.WriteLine("2. Intermediate");
  console.WriteLine("3. Advanced");
  console.WriteLine("4. Expert");
  console.WriteLine("5. Bonus");
  song.Level = static_cast<char>(WaitForKeyIn(console, "12345", false));
  console.WriteLine(std::string_view(&song.Level, 1));

  console.WriteLine("Enter Song Clue. 2 lines.  Press Enter when done.");
  ReadTwoLineText(console, song.Clue);
  console.WriteLine();
  ScrambleText(song.Clue);

  console.WriteLine("Enter Song Title. 75 Characters max. Press Enter when done.");
  song.Title.Assign(console.ReadLine(decltype(song.Title)::kCapacity));
  console.WriteLine();
  ScrambleText(song.Title);

  console.WriteLine("Enter Lyrics. 2 lines. Press Enter when Done.");
  console.WriteLine("note: lyrics will not be shown in Bonus Round.");
  ReadTwoLineText(console, song.Lyrics);
  console.WriteLine();
  ScrambleText(song.Lyrics);

  console.WriteLine("Press A to add this song or D to discard.");
  if (WaitForKeyIn(console, "AD", true) == 'D') return;

  switch (AppendSong(workspace.files, workspace.headerMark, song)) {
    case AppendResult::kAdded:
      console.WriteLine("Song added to SONGS.DAT");
      break;
    case AppendResult::kFileFull:
      console.WriteLine("SONGS.DAT is full: " + std::to_string(kMaxSongs) + " songs.");
      break;
  }
  console.Pause(kAddedPauseMs);
}

}  // namespace quav
