// Menu choice 3: deletes one song by number and renumbers the songs after it,
// so that song k stands at position k again.

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "quavedit/operations.h"
#include "quavedit/song_deletion.h"
#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/record_file.h"
#include "platform/text/text_to_integer.h"
#include "songfile/song_store.h"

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
  const std::optional<OpenedSongFile> data = OpenSongFileForReading(files, kDataLocation, kSongRecordSize, SongFileAccess::kReadWrite);
  if (!data) RaiseRunTimeError(DosCodeForErrno(ENOENT), kDataLocation);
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

enum class RewriteResult { kDone, kTooManySongs, kFileReplaced };

// The rewrite without the chosen song, through the shared safe replace: the
// whole new file as songs.Tmp, then one rename. Nothing is written when the
// file has grown past kMaxDeleteRecords, or when another instance replaced it
// since it was counted: the number typed may then name another song. (Adds
// only append, so the typed number still names the same song.)
class SongRemoval final : public SongFileChange {
 public:
  SongRemoval(const RecordFile::Identity& counted, std::int32_t chosen)
      : counted_(counted), chosen_(chosen) {}

  bool Wanted(RecordFile& old) override {
    if (old.Size() > kMaxDeleteRecords) {
      result_ = RewriteResult::kTooManySongs;
    } else if (!(old.OpenedIdentity() == counted_)) {
      result_ = RewriteResult::kFileReplaced;
    }
    return result_ == RewriteResult::kDone;
  }

  void Write(RecordFile* old, RecordFile& fresh) override {
    const std::int64_t records = old->Size();  // whole records: a partial tail is dropped
    SongDeletion deletion(chosen_);
    RecordBytes record;
    for (std::int64_t position = 0; position < records; ++position) {
      old->Read(record);
      if (deletion.Take(record)) fresh.Write(record);
    }
  }

  RewriteResult Result() const { return result_; }

 private:
  RecordFile::Identity counted_;
  std::int32_t chosen_;
  RewriteResult result_ = RewriteResult::kDone;
};

RewriteResult RewriteWithoutSong(FileSystem& files, const RecordFile::Identity& counted,
                                 std::int32_t chosen) {
  SongRemoval removal(counted, chosen);
  HistoryNote note;
  note.description.by = "quavedit delete";
  note.description.summary = "deleted song " + std::to_string(chosen);
  ChangeSongFile(files, {kDataLocation, kTempLocation}, removal, false, Backup::kNone, nullptr,
                 nullptr, &note);
  return removal.Result();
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
