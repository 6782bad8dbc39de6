// Menu choice 1: collect a song at the keyboard and append it to SONGS.DAT.

#include <cstdint>
#include <string>
#include <string_view>

#include "quavedit/operations.h"
#include "quavedit/read_two_line_text.h"
#include "songfile/song_record.h"
#include "usecases/song_addition.h"

namespace quav {
namespace {

constexpr std::string_view kLocation = "AddSong, SONGS.DAT";
constexpr int kAddedPauseMs = 1000;

}  // namespace

void AddSong(Workspace& workspace) {
  Console& console = workspace.console;
  console.ClearScreen();
  console.WriteLine("Add a Song to the Database.");
  console.WriteLine("Choose difficulty Level:");
  console.WriteLine("1. Beginner");
  console.WriteLine("2. Intermediate");
  console.WriteLine("3. Advanced");
  console.WriteLine("4. Expert");
  console.WriteLine("5. Bonus");
  const char level = static_cast<char>(WaitForKeyIn(console, "12345", false));
  console.WriteLine(std::string_view(&level, 1));

  console.WriteLine("Enter Song Clue. 2 lines.  Press Enter when done.");
  const std::string clue = ReadJoinedLines(console, kClueCapacity);
  console.WriteLine();

  console.WriteLine("Enter Song Title. 75 Characters max. Press Enter when done.");
  const std::string title = console.ReadLine(kTitleCapacity);
  console.WriteLine();

  console.WriteLine("Enter Lyrics. 2 lines. Press Enter when Done.");
  console.WriteLine("note: lyrics will not be shown in Bonus Round.");
  const std::string lyrics = ReadJoinedLines(console, kLyricsCapacity);
  console.WriteLine();

  console.WriteLine("Press A to add this song or D to discard.");
  if (WaitForKeyIn(console, "AD", true) == 'D') return;

  // Plain texts as entered, cut, scrambled and laid out by the one record
  // encoder; number 0 until the append gives it its position. As quavedit
  // always has: a file without even the header stops the append reading it
  // (code 100), not a refusal.
  RecordBytes record;
  EncodeSong({.level = level, .clue = clue, .title = title, .lyrics = lyrics}, record);
  const AddResult added = AddSongAtEnd(workspace.files,
                                       {.location = std::string(kLocation),
                                        .headerMark = workspace.headerMark,
                                        .by = "quavedit add",
                                        .refuseHeaderless = false},
                                       record);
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
