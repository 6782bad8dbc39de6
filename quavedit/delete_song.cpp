// Menu choice 3: deletes one song by number and renumbers the songs after it,
// so that song k stands at position k again.

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/record_file.h"
#include "platform/text/text_to_integer.h"
#include "quavedit/operations.h"
#include "songfile/song_store.h"
#include "usecases/numbered_deletion.h"
#include "usecases/song_deletion.h"

namespace quav {
namespace {

const std::string kDataLocation = "DeleteSong, Songs.dat";
const std::string kTempLocation = "DeleteSong, songs.Tmp";

// What the dialogue was shown: the record count, and which file it counted.
struct CountedFile {
  std::int64_t records = 0;
  RecordFile::Identity identity;
};

CountedFile CountRecords(FileSystem& files) {
  const std::optional<OpenedSongFile> data =
      OpenSongFileForReading(files, kDataLocation, kSongRecordSize, SongFileAccess::kReadWrite);
  if (!data) RaiseForErrno(ENOENT, kDataLocation);
  const CountedFile counted{data->wholeRecords, data->records->OpenedIdentity()};
  data->records->Close();
  return counted;
}

constexpr int kDeletedPauseMs = 1000;
constexpr std::size_t kAnswerCapacity = 8;
const std::string kTooManySongsText =
    "SONGS.DAT holds more than " + std::to_string(kMaxSongs) + " songs.";
const std::string kReplacedText = "SONGS.DAT was changed by another delete.";

// The line stays until a key, so the menu's redraw does not wipe it at once.
void Refuse(Console& console, const std::string& why) {
  console.WriteLine(why + " Nothing deleted. Press a key.");
  console.WaitForAnyKey();
}

}  // namespace

void DeleteSong(Workspace& workspace) {
  Console& console = workspace.console;
  const CountedFile counted = CountRecords(workspace.files);
  const std::int64_t records = counted.records;
  if (records > kMaxDeleteRecords) {
    Refuse(console, kTooManySongsText);
    return;
  }
  const std::string songs = std::to_string(records - 1);
  console.WriteLine("Delete a Song From SONGS.DAT");
  console.WriteLine("There are " + songs + " songs in SONGS.DAT numbered 1 to " + songs);
  console.Write("Enter the number of the song you wish to delete: ");

  std::string answer = console.ReadLine(kAnswerCapacity);
  while (answer == "0") answer = console.ReadLine(kAnswerCapacity);

  console.Write("Delete Song # ");
  console.WriteStored(answer);
  console.WriteLine(".  Are you sure? Y/N ");
  if (WaitForKeyIn(console, "YN", true) == 'N') return;

  console.Write("Deleting song # ");
  console.WriteStored(answer);
  console.Write(" from SONGS.DAT.....");
  console.Flush();  // shown while the file is rewritten
  const NumberedDeletionResult deleted =
      DeleteSongNumbered(workspace.files, {kDataLocation, kTempLocation}, counted.identity,
                         TextToInteger(answer), "quavedit delete");
  switch (deleted.outcome) {
    case NumberedDeletion::kDone: break;
    case NumberedDeletion::kTooManySongs:
      console.WriteLine();
      Refuse(console, kTooManySongsText);
      return;
    case NumberedDeletion::kFileReplaced:
      console.WriteLine();
      Refuse(console, kReplacedText);
      return;
  }
  console.WriteLine("Done.");
  console.Pause(kDeletedPauseMs);
}

}  // namespace quav
