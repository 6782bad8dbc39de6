#pragma once
// The history of SONGS.DAT: SONGS.HIS beside it, a folder the game never
// reads. Its log, HISTORY.LOG, holds an entry for each change that took
// effect: its number (increasing, never used twice), the time, what made it,
// the user, a summary, the length and check of the file before and after,
// and what gives back the file before byte for byte: for a change of a few
// songs the runs and records that make it from the file after
// (file_delta.h); for a change of most of the file the file before itself,
// kept whole beside the log as a file of its own (00000012.DAT for change
// 12), made by a second name of the file it replaced where the file system
// has hard links, and by a synced copy where it has not. Undo, redo and restore make an
// earlier version by walking back from the file as it is now, and write it
// only once it has been made whole and its check agrees.
//
// Everything here runs under the directory lock the store takes. The entry
// for a change that renames a new file in is written and synced before the
// rename; one found at the next opening whose change never took effect
// (SONGS.DAT still the file before) is marked void. The entry for an append
// is written after the song is on disk; one missing after a crash is made
// at the next opening from the songs found after the last listed file.
// With no such file to start from, the append's entry is written ahead, and
// made void as above, also when the file before has part of the song behind
// it.
// A history that is damaged, cut short or not a history at all is renamed
// aside (SONGS.H01, SONGS.H02, ...) and a new one begun, with a notice. A
// kept file is checked against its entry before it is used; one that is
// missing or damaged only makes that entry's version out of reach. A kept
// file no entry holds (a crash between its link and its entry, or after
// its entry was dropped) is left alone on reading and removed by the next
// change that keeps a file.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"
#include "songfile/change_description.h"
#include "songfile/file_delta.h"
#include "songfile/song_file_scan.h"

namespace quav {

inline constexpr std::string_view kHistoryFileName = "SONGS.HIS";  // the folder

// Where the file before change `id` is kept when held whole, as its path
// from the directory of SONGS.DAT ("SONGS.HIS/00000012.DAT"): eight decimal
// digits and .DAT, a name DOS can hold.
std::string KeptFilePath(std::uint64_t id);

enum class HistoryKind : std::uint8_t { kChange = 1, kUndo = 2, kRedo = 3, kRestore = 4 };

// For an undo, redo or restore: which it is and the entry it goes back to.
struct HistoryLink {
  HistoryKind kind = HistoryKind::kChange;
  std::uint64_t ref = 0;
};

// What the history keeps of a change besides its bytes.
struct HistoryNote {
  ChangeDescription description;
  HistoryKind kind = HistoryKind::kChange;
  std::uint64_t ref = 0;
};

struct HistoryEntry {
  std::uint64_t id = 0;
  HistoryKind kind = HistoryKind::kChange;
  std::uint64_t ref = 0;
  std::int64_t time = 0;  // seconds since 1970, UTC
  std::string by;
  std::string user;
  std::string summary;
  FileState before;
  FileState after;
  FileStamp afterStamp;    // SONGS.DAT once the change took effect, where known
  bool keptWhole = false;  // the file before is held whole, at KeptFilePath(id)
  FileDelta back;          // otherwise: the file before made from the file after
  long long frameOffset = 0;
  long long frameBytes = 0;
  bool undone = false;  // taken back by an undo and not put back since
};

struct HistorySettings {
  bool on = true;
  std::int64_t keep = 1000;                    // the most changes kept
  std::int64_t maxBytes = 64LL * 1024 * 1024;  // the most bytes SONGS.HIS's files take
  friend bool operator==(const HistorySettings&, const HistorySettings&) = default;
};

// Where the history's one-line notices go (a damaged history set aside, an
// interrupted change settled); by default nowhere.
void SetHistoryNoticeSink(std::function<void(const std::string&)> sink);
void TellHistoryNotice(const std::string& line);

class SongHistory {
 public:
  // SONGS.HIS in `directory`, the one the file SONGS.DAT leads to is in
  // (song_store.h: SongFileTarget), so that every name of one file shares
  // one history. Failures of its file operations raise the run-time error
  // stop at `location`.
  SongHistory(FileSystem& files, std::string location, std::string directory = ".");

  // Reads SONGS.HIS (none there: empty), setting a bad one aside.
  void Load();
  // Reads it and changes nothing: what is wrong with it, none when nothing is
  // (or it is not there), for check.
  std::optional<std::string> Probe();
  // With the song file as it is now: an entry whose change never took
  // effect is made void, one for songs appended and not listed is made.
  // `quietly`: for the run whose own change failed, which tells its failure.
  void Settle(const FileScan& current, bool quietly = false);

  const std::vector<HistoryEntry>& Entries() const { return entries_; }
  const HistorySettings& Settings() const { return settings_; }
  // Whether the log is there.
  bool Exists() const { return exists_; }
  // Changes are recorded unless `quavsongs history --off` said not to: the
  // first recorded change makes SONGS.HIS.
  bool Recording() const { return settings_.on; }
  std::uint64_t NextId() const { return nextId_; }
  // The bytes of the log and of the files kept whole beside it.
  long long Bytes() const { return size_ + keptBytes_; }
  // The change an undo would take back, and the one a redo would put back.
  std::optional<std::uint64_t> Undoable() const;
  std::optional<std::uint64_t> Redoable() const;
  const HistoryEntry* Find(std::uint64_t id) const;

  // Records `entry` (its id, time and user set here). With keptWhole, the
  // file before (the file at `wholePath`, `before.length` bytes) is kept
  // beside the log first: by a second name, or a synced copy with `mode`.
  void Append(HistoryEntry& entry, const std::string* wholePath = nullptr, mode_t mode = 0666);
  // Marks the latest entry void: its change did not take effect after all.
  void VoidLatest();
  // Drops the oldest entries once over the limits, the newest always kept.
  void Prune(long long comingBytes);
  void WriteSettings(const HistorySettings& settings);

  // The version of the song file from just before entry `index` (Entries()
  // order; Entries().size() is the file as it is now), read through `chain`
  // from `current` (SONGS.DAT). None when the entries from there on do not
  // join up to the file as it is.
  struct Version {
    FileState expected;
    std::uint32_t records = 0;
    std::vector<std::uint8_t> tail;
    std::optional<std::uint64_t> keptBase;  // the base is the file kept for this entry
    FileState keptState;                    // which is then this file
    std::vector<const FileDelta*> steps;
  };
  std::optional<Version> VersionBefore(std::size_t index, const FileState& current) const;
  // What keeps a version's kept base from being used, as the line that says
  // so: none when it is there at its length and, with `readWhole`, its
  // length and check are the ones its entry gives (without, its bytes are
  // left to the check of the version made from them). Bytes read from it
  // past its end, or from a kept file that is not there, throw
  // std::out_of_range.
  std::optional<std::string> KeptBaseProblem(const Version& version, bool readWhole = false);
  // Reads record `k` of a version's base when it is kept whole.
  void ReadKeptRecord(const Version& version, std::uint32_t k, RecordBytes& out);
  // Bytes of that file from `offset`.
  void ReadKeptBytes(const Version& version, long long offset, std::span<std::uint8_t> out);
  void CloseReading();

 private:
  void SetAside(const std::string& why);
  void Cut(long long at);
  void WriteFrame(const std::vector<std::uint8_t>& meta);
  void EnsureFile();
  void Recount();
  // Removes the kept files no entry holds (the one about to be made among them).
  void RemoveUnheldKeptFiles();
  std::string LogPath() const;
  std::string KeptPath(std::uint64_t id) const;  // KeptFilePath in directory_
  void RemoveKeptFile(std::uint64_t id);

  FileSystem& files_;
  std::string location_;
  std::string directory_;
  std::string folder_;  // SONGS.HIS in directory_
  bool probing_ = false;
  std::optional<std::string> problem_;
  std::string name_;  // as spelled on disk
  bool exists_ = false;
  long long size_ = 0;       // of the log
  long long keptBytes_ = 0;  // of the files kept whole
  std::uint64_t nextId_ = 1;
  HistorySettings settings_;
  std::vector<HistoryEntry> entries_;
  std::vector<std::uint64_t> undoable_;
  std::vector<std::uint64_t> redoable_;
  std::unique_ptr<FileBytes> reader_;  // the kept file being read
  std::uint64_t readerId_ = 0;
};

// Under the directory lock: what is wrong with SONGS.HIS beside the file
// SONGS.DAT leads to, changing nothing (none when nothing is, or it is not
// there); and SONGS.HIS read, a bad one set aside with its notice.
std::optional<std::string> ProbeSongHistory(FileSystem& files);
void SettleSongHistory(FileSystem& files);

}  // namespace quav
