// repair: rewrites SONGS.DAT, by the shared safe replace, as the file check
// would find clean wherever that needs no guessing, and says what it changed
// in one line for each kind of change. A file that needs nothing is not
// written at all.

#include <array>
#include <vector>

#include "quavsongs/backup_line.h"
#include "platform/files/file_lock.h"
#include "quavsongs/bulk_failure.h"
#include "songfile/song_history.h"
#include "quavsongs/header_mark.h"
#include "quavsongs/song_file_reading.h"
#include "quavsongs/song_file_survey.h"
#include "quavsongs/subcommands.h"
#include "platform/text/message_text.h"
#include "platform/text/text_to_integer.h"
#include "songfile/record_walk.h"
#include "songfile/song_file_check.h"
#include "songfile/song_store.h"

namespace quav {
namespace {

constexpr std::size_t kProblemKinds = 9;

std::size_t KindIndex(RecordProblemKind kind) { return static_cast<std::size_t>(kind); }

class SongFileRepair final : public SongFileChange {
 public:
  explicit SongFileRepair(std::optional<std::int32_t> mark) : mark_(mark), check_(mark) {}

  bool WantedNew() override { throw BulkFailure{MissingSongFileProblem()}; }

  bool Wanted(RecordFile& old) override {
    wholeRecords_ = old.Size();
    const long long sizeBytes = old.SizeBytes();
    if (wholeRecords_ == 0) throw BulkFailure{NoHeaderProblem(sizeBytes)};
    SurveySongFile(old, wholeRecords_, sizeBytes, check_, [&](const RecordProblem& problem) {
      ++found_[KindIndex(problem.kind)];
      if (problem.kind == RecordProblemKind::kPartialRecord) partialBytes_ = problem.found;
      if (check_.Mends(problem.kind)) {
        ++mendable_;
      } else if (problem.kind != RecordProblemKind::kTooManySongs) {
        remaining_.push_back(problem);
      }
    });
    if (found_[KindIndex(RecordProblemKind::kTooManySongs)] > 0) return false;
    return mendable_ > 0;
  }

  void Write(RecordFile* old, RecordFile& fresh) override {
    old->Seek(0);
    ForEachRecord(*old, wholeRecords_, [&](StoredRecord record, std::int64_t position) {
      fresh.Write(check_.Repaired(record, position));
    });
  }

  // What was done and what is left, one line each; the exit status.
  int Report(bool written, TextSink& out) const {
    const auto found = [&](RecordProblemKind kind) { return found_[KindIndex(kind)]; };
    if (found(RecordProblemKind::kTooManySongs) > 0) {
      out.Write("SONGS.DAT holds " + std::to_string(wholeRecords_ - 1) + " songs, more than " +
                std::to_string(kMaxSongs) +
                ": nothing written; export them, shorten the list and import it with "
                "--replace\n");
      return 1;
    }
    if (written) {
      if (mark_ && (found(RecordProblemKind::kWrongHeaderLevel) > 0 ||
                    found(RecordProblemKind::kWrongHeaderNumber) > 0)) {
        out.Write("made the header the standard header for mark " + std::to_string(*mark_) + "\n");
      }
      if (const std::int64_t numbers = found(RecordProblemKind::kNumber); numbers > 0) {
        out.Write("renumbered " + Counted(numbers, "song", "songs") + " by position\n");
      }
      const std::int64_t lengths = found(RecordProblemKind::kClueLength) +
                                   found(RecordProblemKind::kTitleLength) +
                                   found(RecordProblemKind::kLyricsLength);
      if (lengths > 0) {
        out.Write("set " + Counted(lengths, "length byte", "length bytes") +
                  " above the field's capacity to the capacity\n");
      }
      if (found(RecordProblemKind::kPartialRecord) > 0) {
        out.Write("dropped the partial record of " + std::to_string(partialBytes_) +
                  " bytes at the end\n");
      }
    }
    for (const RecordProblem& problem : remaining_) {
      std::string line = DescribeRecordProblem(problem) + "; left as it is";
      if (problem.kind == RecordProblemKind::kWrongHeaderLevel) {
        line += " (--mark or --config makes it the standard header)";
      }
      out.Write(line + "\n");
    }
    if (!written && remaining_.empty()) out.Write("SONGS.DAT needs no repair\n");
    return remaining_.empty() ? 0 : 1;
  }

 private:
  std::optional<std::int32_t> mark_;
  SongFileCheck check_;
  std::int64_t wholeRecords_ = 0;
  std::array<std::int64_t, kProblemKinds> found_{};
  std::int64_t partialBytes_ = 0;
  std::int64_t mendable_ = 0;
  std::vector<RecordProblem> remaining_;
};

}  // namespace

int RepairSongs(FileSystem& files, const CheckOptions& options, TextSink& out, TextSink&) {
  const std::optional<std::int32_t> mark = ChosenHeaderMark(files, options.markChoice);
  SongFileRepair repair(mark);
  {
    // A damaged history is set aside (with its line) even when SONGS.DAT
    // itself needs nothing.
    DirectoryLock lock(files, std::string(kHistoryFileName));
    SongHistory(files, std::string(kHistoryFileName)).Load();
    lock.Release();
  }
  // A missing file may "be made": WantedNew refuses it with the command's line.
  BackupMade backup;
  const ChangeResult result =
      ChangeSongFile(files, kBulkLocations, repair, true,
                     options.noBackup ? Backup::kNone : Backup::kKeepOld, &backup);
  const int status = repair.Report(result == ChangeResult::kWritten, out);
  if (!backup.path.empty()) out.Write(BackupLine(backup));
  return status;
}

}  // namespace quav
