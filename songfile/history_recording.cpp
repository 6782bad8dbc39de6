#include "songfile/history_recording.h"

#include <optional>

#include "platform/errors/run_time_error.h"
#include "platform/files/directory_paths.h"
#include "songfile/file_delta.h"

namespace quav {
namespace {

std::string Songs(std::size_t records) {
  const std::size_t songs = records == 0 ? 0 : records - 1;
  return std::to_string(songs) + (songs == 1 ? " song" : " songs");
}

void Describe(HistoryEntry& entry, const HistoryNote* note, const FileScan& before,
              const FileScan& after) {
  if (note) {
    entry.kind = note->kind;
    entry.ref = note->ref;
    entry.by = note->description.by;
    entry.summary = note->description.summary;
  }
  // A change no caller described still says what it did to the file.
  if (entry.summary.empty()) {
    entry.summary = before.exists ? "SONGS.DAT changed: " + Songs(before.keys.size()) + " -> " +
                                        Songs(after.keys.size())
                                  : "SONGS.DAT made: " + Songs(after.keys.size());
  }
}

}  // namespace

std::uint64_t RecordReplacement(FileSystem& files, const std::string& oldPath,
                                const std::string& newPath, const HistoryNote* note,
                                const std::string& location, const ScansOfChange* scans) {
  // The new file is written beside the one it replaces: the history is
  // beside both.
  SongHistory history(files, location, DirectoryOf(newPath));
  history.Load();
  if (!history.Recording()) return 0;
  std::optional<ScansOfChange> read;
  if (!scans) {
    read.emplace();
    if (!oldPath.empty()) read->before = ScanSongFileAt(files, oldPath, location);
    read->after = ScanSongFileAt(files, newPath, location);
  }
  const FileScan& before = scans ? scans->before : read->before;
  const FileScan& after = scans ? scans->after : read->after;
  history.Settle(before);
  HistoryEntry entry;
  Describe(entry, note, before, after);
  entry.before = before.State();
  entry.after = after.State();
  if (before.exists) {
    entry.back = PlanDelta(after, before);
    // Most of the file changed: the file before is kept whole, as a second
    // name of the file about to be replaced (no byte of it written again),
    // which reads back faster and takes hardly more room.
    if (entry.back.StoredBytes() > static_cast<std::size_t>(before.Length() / 2 + 4096)) {
      entry.keptWhole = true;
      entry.back = {};
    } else {
      FileBytes old(files, location);
      if (!old.Open(oldPath)) return 0;
      FillLiterals(entry.back, [&](std::uint32_t k, RecordBytes& out) {
        old.ReadAt(static_cast<long long>(k) * static_cast<long long>(kSongRecordSize), out);
      });
      old.Close();
    }
  }
  // The new file keeps its inode and time through the rename.
  entry.afterStamp = StampOf(files, newPath);
  history.Prune(entry.keptWhole ? entry.before.length
                                : static_cast<long long>(entry.back.StoredBytes()) + 256);
  history.Append(entry, entry.keptWhole ? &oldPath : nullptr);
  return entry.id;
}

void VoidLatestChange(FileSystem& files, const std::string& path, const std::string& location) {
  // Only when SONGS.DAT is still the file before: a failure after the
  // rename (the directory's sync) leaves a change that took effect. Any
  // failure here is left for the next opening to settle, so that the
  // failure of the change is the one told.
  try {
    SongHistory history(files, location, DirectoryOf(path));
    history.Load();
    history.Settle(ScanSongFileAt(files, path, location), true);
  } catch (const RunTimeError&) {
  }
}

AppendRecording::AppendRecording(FileSystem& files, const std::string& path,
                                 const HistoryNote* note, const std::string& location)
    : files_(files),
      path_(path),
      location_(location),
      history_(files, location, DirectoryOf(path)),
      note_(note) {
  history_.Load();
  on_ = history_.Recording();
  if (!on_) return;
  // SONGS.DAT untouched since the latest entry (the same file, size and
  // time) is the file it names: one append after another reads nothing.
  const std::vector<HistoryEntry>& entries = history_.Entries();
  const FileStamp stamp = StampOf(files, path);
  if (!entries.empty() && stamp.Known() && entries.back().afterStamp == stamp &&
      entries.back().after.exists &&
      entries.back().after.length % static_cast<long long>(kSongRecordSize) == 0) {
    before_ = entries.back().after;
    records_ = static_cast<std::size_t>(before_.length / static_cast<long long>(kSongRecordSize));
    return;
  }
  const FileScan scan = ScanSongFileAt(files, path, location);
  history_.Settle(scan);
  before_ = scan.State();
  records_ = scan.keys.size();
  tail_ = scan.tail;
}

void AppendRecording::Begin(const RecordBytes& song) {
  if (!on_) return;
  const std::vector<HistoryEntry>& entries = history_.Entries();
  const bool foundLater = !entries.empty() && entries.back().after == before_ &&
                          before_.length % static_cast<long long>(kSongRecordSize) == 0;
  if (foundLater) return;
  // Its time and inode once written are not known yet: the next append
  // reads the file to know it.
  listedAhead_ = Record(song, FileStamp{});
}

std::uint64_t AppendRecording::Finish(const RecordBytes& song) {
  if (!on_) return 0;
  if (listedAhead_ != 0) return listedAhead_;
  return Record(song, StampOf(files_, path_));
}

void AppendRecording::Failed() {
  if (listedAhead_ != 0) VoidLatestChange(files_, path_, location_);
}

std::uint64_t AppendRecording::Record(const RecordBytes& song, const FileStamp& afterStamp) {
  HistoryEntry entry;
  if (note_) {
    entry.by = note_->description.by;
    entry.summary = note_->description.summary;
  }
  if (entry.summary.empty()) {
    entry.summary = "SONGS.DAT changed: " + Songs(records_) + " -> " + Songs(records_ + 1);
  }
  entry.before = before_;
  entry.after = StateAfterAppend(before_, song);
  entry.afterStamp = afterStamp;
  entry.back = KeepFirstRecords(static_cast<std::uint32_t>(records_));
  entry.back.tail = tail_;
  history_.Prune(1024);
  history_.Append(entry);
  return entry.id;
}

}  // namespace quav
