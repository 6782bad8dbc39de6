// Menu choice 3: deletes one song by number and renumbers the songs after it,
// so that song k stands at position k again.

#include <cstdint>
#include <string>

#include "operations/operations.h"
#include "operations/song_deletion.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"
#include "platform/record_file.h"
#include "platform/text_to_integer.h"
#include "songfile/song_file.h"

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
  DirectoryLock lock(files, kDataLocation);
  RecordFile data(files, kSongRecordSize, kDataLocation);
  data.OpenExisting(kSongFileMixedName);
  const CountedFile counted{data.Size(), data.OpenedIdentity()};
  data.Close();
  lock.Release();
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

enum class RewriteResult { kDone, kTooManySongs, kFileReplaced };

// All the file work of a delete, under the directory lock so that no add or
// other delete comes between the reading and the rename. Writes the whole new
// file as songs.Tmp, makes it durable, and only then renames it over the data
// file under the data file's own spelling on disk. A failure before the rename
// leaves the data file untouched (and songs.Tmp behind). Nothing is written
// when the file has grown past kMaxDeleteRecords, or when another instance
// replaced it since it was counted: the number typed may then name another
// song. (Adds only append, so the typed number still names the same song.)
RewriteResult RewriteWithoutSong(FileSystem& files, const RecordFile::Identity& counted,
                                 std::int32_t chosen) {
  DirectoryLock lock(files, kDataLocation);
  RecordFile data(files, kSongRecordSize, kDataLocation);
  data.OpenExisting(kSongFileMixedName);
  const std::int64_t records = data.Size();  // whole records: a partial tail is dropped
  const RewriteResult refusal = records > kMaxDeleteRecords          ? RewriteResult::kTooManySongs
                                : !(data.OpenedIdentity() == counted) ? RewriteResult::kFileReplaced
                                                                      : RewriteResult::kDone;
  if (refusal != RewriteResult::kDone) {
    data.Close();
    lock.Release();
    return refusal;
  }
  RecordFile temp(files, kSongRecordSize, kTempLocation);
  temp.CreateFresh(kTempFileName);
  // The new file takes the old one's place, so it takes its permissions too
  // (the game's account may read it through its group).
  temp.SetModeIfPossible(data.OpenedMode());

  SongDeletion deletion(chosen);
  RecordBytes record;
  for (std::int64_t position = 0; position < records; ++position) {
    data.Read(record);
    if (deletion.Take(record)) temp.Write(record);
  }
  temp.Sync();
  temp.Close();
  data.Close();
  ReplaceFile(files, temp.NameOnDisk(), data.NameOnDisk(), kTempLocation);
  lock.Release();
  return RewriteResult::kDone;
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
  switch (RewriteWithoutSong(workspace.files, counted.identity, TextToInteger(answer))) {
    case RewriteResult::kDone: break;
    case RewriteResult::kTooManySongs:
      console.WriteLine();
      Refuse(console, kTooManySongsText);
      return;
    case RewriteResult::kFileReplaced:
      console.WriteLine();
      Refuse(console, kReplacedText);
      return;
  }
  console.WriteLine("Done.");
  console.Pause(kDeletedPauseMs);
}

}  // namespace quav
