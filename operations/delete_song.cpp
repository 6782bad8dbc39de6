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

std::int64_t CountRecords(FileSystem& files) {
  DirectoryLock lock(files, kDataLocation);
  RecordFile data(files, kSongRecordSize, kDataLocation);
  data.OpenExisting(kSongFileMixedName);
  const std::int64_t records = data.Size();
  data.Close();
  lock.Release();
  return records;
}

void RefuseTooManySongs(Console& console) {
  console.WriteLine("SONGS.DAT holds more than 32767 songs. Nothing deleted. Press a key.");
  console.WaitForAnyKey();
}

// All the file work of a delete, under the directory lock so that no add or
// other delete comes between the reading and the rename. Writes the whole new
// file as songs.Tmp, makes it durable, and only then renames it over the data
// file under the data file's own spelling on disk. A failure before the rename
// leaves the data file untouched (and songs.Tmp behind). False: the file has
// grown past kMaxDeleteRecords and nothing was written.
bool RewriteWithoutSong(FileSystem& files, std::int32_t chosen) {
  DirectoryLock lock(files, kDataLocation);
  RecordFile data(files, kSongRecordSize, kDataLocation);
  data.OpenExisting(kSongFileMixedName);
  const std::int64_t records = data.Size();  // whole records: a partial tail is dropped
  if (records > kMaxDeleteRecords) {
    data.Close();
    lock.Release();
    return false;
  }
  RecordFile temp(files, kSongRecordSize, kTempLocation);
  temp.CreateFresh(kTempFileName);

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
  return true;
}

}  // namespace

void DeleteSong(Workspace& workspace) {
  Console& console = workspace.console;
  const std::int64_t records = CountRecords(workspace.files);
  if (records > kMaxDeleteRecords) {
    RefuseTooManySongs(console);
    return;
  }
  const std::string songs = std::to_string(records - 1);
  console.WriteLine("Delete a Song From SONGS.DAT");
  console.WriteLine("There are " + songs + " songs in SONGS.DAT numbered 1 to " + songs);
  console.Write("Enter the number of the song you wish to delete: ");

  std::string answer = console.ReadLine(8);
  while (answer == "0") answer = console.ReadLine(8);

  console.Write("Delete Song # ");
  console.WriteStored(answer);
  console.WriteLine(".  Are you sure? Y/N ");
  if (WaitForKeyIn(console, "YN", true) == 'N') return;

  console.Write("Deleting song # ");
  console.WriteStored(answer);
  console.Write(" from SONGS.DAT.....");
  console.Flush();  // shown while the file is rewritten
  if (!RewriteWithoutSong(workspace.files, TextToInteger(answer))) {
    console.WriteLine();
    RefuseTooManySongs(console);
    return;
  }
  console.WriteLine("Done.");
  console.Pause(1000);
}

}  // namespace quav
