#include "usecases/history_steps.h"

#include <stdexcept>

#include "platform/files/directory_paths.h"
#include "platform/files/directory_search.h"
#include "platform/files/file_lock.h"
#include "songfile/file_delta.h"
#include "songfile/song_file.h"
#include "songfile/song_file_contents.h"
#include "songfile/song_history.h"

namespace quav {
namespace {

const std::string kHistoryLocation(kHistoryFileName);

enum class Step { kUndo, kRedo, kRestore };

// Reads a version of the file record by record, from SONGS.DAT as it is now
// (`current`, with `currentRecords` whole records) or a file held whole.
class VersionReader {
 public:
  VersionReader(SongHistory& history, SongHistory::Version version,
                std::function<void(std::uint32_t, RecordBytes&)> current)
      : history_(history),
        version_(std::move(version)),
        chain_(
            [this, current](std::uint32_t k, RecordBytes& out) {
              if (version_.keptBase) {
                history_.ReadKeptRecord(version_, k, out);
              } else {
                current(k, out);
              }
            },
            version_.steps) {}

  // With `fromCurrent`, which record of SONGS.DAT as it is now it was taken
  // from, or none (a record an entry holds, or one of a file kept whole).
  void Read(std::uint32_t k, RecordBytes& out,
            std::optional<std::uint32_t>* fromCurrent = nullptr) const {
    chain_.Read(k, out, fromCurrent);
    if (fromCurrent && version_.keptBase) fromCurrent->reset();
  }
  const SongHistory::Version& Version() const { return version_; }
  // The partial record at the end: a delta's, or the one of a file held whole.
  std::vector<std::uint8_t> Tail() {
    if (!version_.steps.empty() || !version_.keptBase) return version_.tail;
    const auto length = static_cast<std::size_t>(version_.expected.length %
                                                 static_cast<long long>(kSongRecordSize));
    std::vector<std::uint8_t> tail(length);
    history_.ReadKeptBytes(version_, version_.expected.length - static_cast<long long>(length),
                           tail);
    return tail;
  }

 private:
  SongHistory& history_;
  SongHistory::Version version_;
  DeltaChain chain_;
};

class VersionWrite final : public SongFileChange {
 public:
  VersionWrite(FileSystem& files, Step step, std::uint64_t id,
               std::optional<std::uint64_t> expected, bool tellFileTag)
      : files_(files), step_(step), id_(id), expectedTag_(expected), tellFileTag_(tellFileTag) {}

  bool ShouldChangeAt(RecordFile& old, const std::string& path) override {
    if (expectedTag_ && FileTagAt(files_, path, kHistoryLocation) != *expectedTag_) {
      return Refuse(HistoryStepOutcome::kFileChanged);
    }
    // Beside the file SONGS.DAT leads to, which `path` is.
    history_.emplace(files_, kHistoryLocation, DirectoryOf(path));
    history_->Load();
    if (!history_->Recording()) return Refuse(HistoryStepOutcome::kHistoryOff);
    scans_.before = ScanSongFileAt(files_, path, kHistoryLocation);
    const FileScan& now = scans_.before;
    history_->Settle(now);
    const std::vector<HistoryEntry>& entries = history_->Entries();
    std::optional<std::size_t> index;  // the version wanted is the one before entries[index]
    auto indexOf = [&](std::uint64_t id) -> std::optional<std::size_t> {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) return i;
      }
      return std::nullopt;
    };
    // The file the history knows, or it with a partial record an append
    // cut short left behind: the versions are made from its records alone.
    FileState current = now.State();
    if (!entries.empty() && now.IsButPartialTail(entries.back().after))
      current = entries.back().after;
    if (!entries.empty() && !(entries.back().after == current)) {
      return Refuse(HistoryStepOutcome::kNotTheFileKnown);
    }
    // The latest entry of `kind` that goes back to `id`.
    auto latestLink = [&](HistoryKind kind, std::uint64_t id) -> std::optional<std::size_t> {
      for (std::size_t i = entries.size(); i-- > 0;) {
        if (entries[i].kind == kind && entries[i].ref == id) return i;
      }
      return std::nullopt;
    };
    if (step_ == Step::kUndo) {
      const auto id = history_->Undoable();
      if (!id) return Refuse(HistoryStepOutcome::kNothingToUndo);
      result_.target = *id;
      // The file before the change; once the change itself is pruned, the
      // file its latest redo started from is that file.
      index = indexOf(*id);
      if (!index) index = latestLink(HistoryKind::kRedo, *id);
      if (!index) return Refuse(HistoryStepOutcome::kCannotGoBack);
      expected_ = entries[*index].before;
      // Taken back, it would leave no SONGS.DAT at all, which the game
      // cannot start without: refused as such.
      if (!expected_.exists) return Refuse(HistoryStepOutcome::kMadeTheFile);
    } else if (step_ == Step::kRedo) {
      const auto id = history_->Redoable();
      if (!id) return Refuse(HistoryStepOutcome::kNothingToRedo);
      result_.target = *id;
      // The file after the change is the one its latest undo found (the
      // change itself may be pruned by now).
      index = latestLink(HistoryKind::kUndo, *id);
      if (!index) return Refuse(HistoryStepOutcome::kCannotGoBack);
      expected_ = entries[*index].before;
    } else {
      result_.target = id_;
      const auto at = indexOf(id_);
      if (!at) return Refuse(HistoryStepOutcome::kNoSuchChange);
      index = *at + 1;
      expected_ = entries[*at].after;
      if (*index == entries.size()) return Refuse(HistoryStepOutcome::kAlreadyThere);
    }
    if (const HistoryEntry* target = history_->Find(result_.target)) {
      result_.targetSummary = target->summary;
    } else if (index && *index < entries.size()) {
      // Pruned: the undo or redo that links to it says what it was.
      const std::string& linked = entries[*index].summary;
      const std::size_t colon = linked.find(": ");
      result_.targetSummary = colon == std::string::npos ? linked : linked.substr(colon + 2);
    }
    if (!index) return Refuse(HistoryStepOutcome::kNoSuchChange);
    // The same file may stand before a later entry too (a change undone and
    // redone, again and again): made from the latest, the walk back takes
    // the fewest steps. Whichever is taken, what is made is checked whole.
    for (std::size_t later = entries.size(); later-- > *index + 1;) {
      if (entries[later].before == expected_) {
        index = later;
        break;
      }
    }
    std::optional<SongHistory::Version> version = history_->VersionBefore(*index, current);
    if (!version || !(version->expected == expected_) || !expected_.exists) {
      return Refuse(HistoryStepOutcome::kCannotGoBack);
    }
    // A kept file that is not there at its length is told as such; one
    // whose bytes are not the ones kept fails the check of the version.
    if (const auto problem = history_->KeptBaseProblem(*version)) {
      result_.reason = *problem;
      return Refuse(HistoryStepOutcome::kCannotGoBack);
    }
    currentRecords_ = now.keys.size();
    reader_ = std::make_unique<VersionReader>(
        *history_, *version, [this](std::uint32_t k, RecordBytes& out) {
          if (k >= currentRecords_)
            throw std::out_of_range("history: a record SONGS.DAT does not have");
          old_->Seek(k);
          old_->Read(out);
        });
    old_ = &old;
    return true;
  }

  // The version made in one pass, written as it is made and checked whole
  // at its end (ShouldPlace) before anything is put in place: one that does
  // not come out as its entry says is never synced or renamed in.
  void WriteNewFile(RecordFile* old, RecordFile& fresh) override {
    old_ = old;
    const std::uint32_t records = reader_->Version().records;
    FileScan& made = scans_.after;
    made = {};
    made.exists = true;
    made.keys.reserve(records);
    made.numbers.reserve(records);
    made_ = false;
    writtenTag_.reset();
    // A record taken from SONGS.DAT keeps the key it has there (the key
    // leaves the Number out), so only the records an entry holds are keyed.
    const std::vector<std::uint64_t>& currentKeys = scans_.before.keys;
    try {
      const std::vector<std::uint8_t> tail = reader_->Tail();
      std::optional<FileTagMaker> tag;
      if (tellFileTag_)
        tag.emplace(static_cast<std::size_t>(records) * kSongRecordSize + tail.size());
      RecordBytes record;
      std::optional<std::uint32_t> from;
      for (std::uint32_t k = 0; k < records; ++k) {
        reader_->Read(k, record, &from);
        if (from && *from < currentKeys.size()) {
          made.keys.push_back(currentKeys[*from]);
          made.numbers.push_back(static_cast<std::uint16_t>(StoredNumber(record)));
        } else {
          made.Add(record);
        }
        fresh.Write(record);
        if (tag) tag->Add(record);
      }
      made.tail = tail;
      fresh.WriteTail(tail);
      if (tag) writtenTag_ = tag->Finish(tail);
      made_ = true;
    } catch (const std::out_of_range&) {
      // A delta that takes a record the file does not have: refused below.
    }
    history_->CloseReading();
  }

  bool ShouldPlace() override {
    if (made_ && scans_.after.State() == expected_) return true;
    return CannotMake(reader_->Version());
  }

  const ScansOfChange* ScansMade() const override { return &scans_; }

  std::optional<std::uint64_t> WrittenFileTag() override { return writtenTag_; }

  HistoryStepResult& Result() { return result_; }

 private:
  bool Refuse(HistoryStepOutcome outcome) {
    result_.outcome = outcome;
    if (history_) history_->CloseReading();
    return false;
  }
  // The version made does not check: the kept file it starts from says why
  // when it is the one at fault.
  bool CannotMake(const SongHistory::Version& version) {
    history_->CloseReading();
    if (const auto problem = history_->KeptBaseProblem(version, true)) result_.reason = *problem;
    return Refuse(HistoryStepOutcome::kCannotGoBack);
  }

  FileSystem& files_;
  Step step_;
  std::uint64_t id_;
  std::optional<std::uint64_t> expectedTag_;
  bool tellFileTag_;
  std::optional<SongHistory> history_;
  FileState expected_;
  // SONGS.DAT as found, and the version as written.
  ScansOfChange scans_;
  bool made_ = false;
  std::size_t currentRecords_ = 0;
  RecordFile* old_ = nullptr;
  std::unique_ptr<VersionReader> reader_;
  std::optional<std::uint64_t> writtenTag_;
  HistoryStepResult result_;
};

std::string SummaryOf(Step step, const HistoryStepResult& result) {
  const std::string id = std::to_string(result.target);
  switch (step) {
    case Step::kUndo: return "undid " + id + ": " + result.targetSummary;
    case Step::kRedo: return "redid " + id + ": " + result.targetSummary;
    case Step::kRestore: break;
  }
  return "restored the file as after " + id + ": " + result.targetSummary;
}

HistoryStepResult Run(FileSystem& files, const StoreLocations& locations, Step step,
                      std::uint64_t id, const std::string& by,
                      std::optional<std::uint64_t> expectedTag, bool tellFileTag) {
  VersionWrite change(files, step, id, expectedTag, tellFileTag);
  // The description and the link are completed once the change knows what
  // it goes back to; the store reads them after the new file is written.
  struct Noting final : SongFileChange {
    VersionWrite& inner;
    ChangeDescription& description;
    HistoryLink& link;
    Step step;
    Noting(VersionWrite& i, ChangeDescription& d, HistoryLink& l, Step s)
        : inner(i), description(d), link(l), step(s) {}
    bool ShouldChangeAt(RecordFile& old, const std::string& path) override {
      if (!inner.ShouldChangeAt(old, path)) return false;
      link.ref = inner.Result().target;
      description.summary = SummaryOf(step, inner.Result());
      return true;
    }
    bool ShouldCreate() override {
      inner.Result().outcome = HistoryStepOutcome::kNoSongFile;
      return false;
    }
    void WriteNewFile(RecordFile* old, RecordFile& fresh) override {
      inner.WriteNewFile(old, fresh);
    }
    bool ShouldPlace() override { return inner.ShouldPlace(); }
    const ScansOfChange* ScansMade() const override { return inner.ScansMade(); }
    std::optional<std::uint64_t> WrittenFileTag() override { return inner.WrittenFileTag(); }
  };
  ChangeDescription description;
  description.by = by;
  HistoryLink link;
  link.kind = step == Step::kUndo   ? HistoryKind::kUndo
              : step == Step::kRedo ? HistoryKind::kRedo
                                    : HistoryKind::kRestore;
  Noting noting(change, description, link, step);
  const ChangeResult done = ChangeSongFile(files, noting,
                                           {.locations = locations,
                                            .createIfMissing = true,
                                            .description = &description,
                                            .historyLink = &link,
                                            .tellFileTag = tellFileTag});
  HistoryStepResult result = change.Result();
  if (done.written) {
    result.entry = done.entry;
    result.fileTag = done.fileTag;
  }
  return result;
}

// The state of a version made whole, to compare with the one its entry gives.
FileState StateOf(const FileVersion& version) {
  FileScan scan;
  scan.exists = true;
  for (const RecordBytes& record : version.records) scan.Add(record);
  scan.tail = version.tail;
  return scan.State();
}

// Every record of a version, and its tail.
FileVersion ReadWhole(VersionReader& reader) {
  FileVersion version;
  version.exists = true;
  version.records.resize(reader.Version().records);
  for (std::uint32_t k = 0; k < reader.Version().records; ++k) reader.Read(k, version.records[k]);
  version.tail = reader.Tail();
  return version;
}

}  // namespace

VersionsOutcome VersionsOfChange(FileSystem& files, std::uint64_t id, FileVersion& before,
                                 FileVersion& after, std::string* reason) {
  DirectoryLock lock(files, kHistoryLocation);
  const std::optional<std::string> target = SongFileTarget(files, kHistoryLocation);
  const std::string path = target ? *target : std::string(kSongFileName);
  SongHistory history(files, kHistoryLocation, DirectoryOf(path));
  history.Load();
  const FileScan now = ScanSongFileAt(files, path, kHistoryLocation);
  history.Settle(now);
  const std::vector<HistoryEntry>& entries = history.Entries();
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].id == id) index = i;
  }
  if (!index) return VersionsOutcome::kNoSuchChange;
  FileBytes current(files, kHistoryLocation);
  if (now.exists) current.Open(path);
  auto readCurrent = [&](std::uint32_t k, RecordBytes& out) {
    if (k >= now.keys.size()) throw std::out_of_range("history: a record SONGS.DAT does not have");
    current.ReadAt(static_cast<long long>(k) * static_cast<long long>(kSongRecordSize), out);
  };
  FileState state = now.State();
  if (now.IsButPartialTail(entries.back().after)) state = entries.back().after;
  const auto madeBefore = history.VersionBefore(*index, state);
  const auto madeAfter = history.VersionBefore(*index + 1, state);
  if (!madeAfter) return VersionsOutcome::kNotTheFileKnown;
  // Each version is shown only once made whole and checked: one that does
  // not check says which kept file is at fault, where one is.
  auto make = [&](const SongHistory::Version& version, FileVersion& made) {
    try {
      VersionReader reader(history, version, readCurrent);
      made = ReadWhole(reader);
      if (StateOf(made) == version.expected) return VersionsOutcome::kDone;
    } catch (const std::out_of_range&) {
    }
    history.CloseReading();
    const std::optional<std::string> problem = history.KeptBaseProblem(version, true);
    if (!problem) return VersionsOutcome::kNotTheFileKnown;
    if (reason) *reason = *problem;
    return VersionsOutcome::kCannotGoBack;
  };
  before = {};
  if (const VersionsOutcome made = make(*madeAfter, after); made != VersionsOutcome::kDone) {
    return made;
  }
  after.exists = entries[*index].after.exists;
  if (madeBefore && entries[*index].before.exists) {
    if (const VersionsOutcome made = make(*madeBefore, before); made != VersionsOutcome::kDone) {
      return made;
    }
  }
  history.CloseReading();
  if (now.exists) current.Close();
  lock.Release();
  return VersionsOutcome::kDone;
}

HistoryStepResult UndoLatestChange(FileSystem& files, const StoreLocations& locations,
                                   const std::string& by,
                                   std::optional<std::uint64_t> expectedFileTag, bool tellFileTag) {
  return Run(files, locations, Step::kUndo, 0, by, expectedFileTag, tellFileTag);
}

HistoryStepResult RedoLatestUndone(FileSystem& files, const StoreLocations& locations,
                                   const std::string& by,
                                   std::optional<std::uint64_t> expectedFileTag, bool tellFileTag) {
  return Run(files, locations, Step::kRedo, 0, by, expectedFileTag, tellFileTag);
}

HistoryStepResult RestoreAfterChange(FileSystem& files, const StoreLocations& locations,
                                     std::uint64_t id, const std::string& by, bool tellFileTag) {
  return Run(files, locations, Step::kRestore, id, by, std::nullopt, tellFileTag);
}

}  // namespace quav
