// Menu choice 1: collect a song at the keyboard and append it to SONGS.DAT.

#include <cstdint>
#include <string>
#include <string_view>

#include "quavedit/operations.h"
#include "quavedit/read_two_line_text.h"
#include "songfile/scramble.h"
#include "songfile/song_record.h"
#include "usecases/song_addition.h"

namespace quav {
namespace {

constexpr std::string_view kLocation = "AddSong, SONGS.DAT";
constexpr int kAddedPauseMs = 1000;

}  // namespace

void AddSong(Workspace& workspace) {
  Console& console = workspace.console;
  SongRecord song;  // Level "0", empty texts, Number 0; texts scrambled as entered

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
  song.Clue.Assign(ReadJoinedLines(console, kClueCapacity));
  console.WriteLine();
  ScrambleText(song.Clue);

  console.WriteLine("Enter Song Title. 75 Characters max. Press Enter when done.");
  song.Title.Assign(console.ReadLine(kTitleCapacity));
  console.WriteLine();
  ScrambleText(song.Title);

  console.WriteLine("Enter Lyrics. 2 lines. Press Enter when Done.");
  console.WriteLine("note: lyrics will not be shown in Bonus Round.");
  song.Lyrics.Assign(ReadJoinedLines(console, kLyricsCapacity));
  console.WriteLine();
  ScrambleText(song.Lyrics);

  console.WriteLine("Press A to add this song or D to discard.");
  if (WaitForKeyIn(console, "AD", true) == 'D') return;

  // As quavedit always has: a file without even the header stops the append
  // reading it (code 100), not a refusal.
  const AddResult added = AddSongAtEnd(workspace.files,
                                       {.location = std::string(kLocation),
                                        .headerMark = workspace.headerMark,
                                        .by = "quavedit add",
                                        .refuseHeaderless = false},
                                       EncodeSongRecord(song));
  switch (added.outcome) {
    case AddOutcome::kAdded: console.WriteLine("Song added to SONGS.DAT"); break;
    case AddOutcome::kNoSongFile: break;  // only without a header mark, which is always set
    case AddOutcome::kNoHeader: break;    // only when asked to refuse one
    case AddOutcome::kFull:
      console.WriteLine("SONGS.DAT is full: " + std::to_string(kMaxSongs) + " songs.");
      break;
  }
  console.Pause(kAddedPauseMs);
}

}  // namespace quav
