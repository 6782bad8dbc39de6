/*
 * Surveys the song file for faulty records, and either lists them or rewrites the file with the
 * mendable ones put right. The check reads the file once and collects each problem. The repair
 * hands a SongFileRepair to ChangeSongFile and works in two passes: the survey in ShouldChange
 * counts the problems and decides whether to write, then WriteNewFile copies the records through
 * the same SongFileCheck. Both passes share the caller's RepairOutcome.
 */
#include "usecases/check_songs.h"

#include "songfile/song_history.h"

#include "songfile/record_walk.h"
#include "usecases/change_summaries.h"
#include "usecases/song_file_survey.h"

namespace quav {
namespace {

class SongFileRepair final : public SongFileChange {
 public:
  // Keeps a reference to `outcome`, which must outlive this object. The summary starts empty and
  // is filled in by ShouldChange, once the survey has shown what there is to mend.
  SongFileRepair(const RepairRequest& request, RepairOutcome& outcome)
      : headerMark_(request.headerMark),
        check_(request.headerMark),
        outcome_(outcome),
        description_{request.by, {}} {}

  bool ShouldCreate() override {
    outcome_.stop = SurveyStop::kNoSongFile;
    return false;
  }

  bool ShouldChange(RecordFile& old) override {
    outcome_.wholeRecords = old.Size();
    outcome_.sizeBytes = old.SizeBytes();
    if (outcome_.wholeRecords == 0) {
      outcome_.stop = SurveyStop::kNoHeader;
      return false;
    }
    std::int64_t mendable = 0;
    SurveySongFile(old, outcome_.wholeRecords, outcome_.sizeBytes, check_,
                   [&](const RecordProblem& problem) {
                     // The kind is the index, and the array ends at kLyricsLength: a kind added
                     // after that one needs kRecordProblemKinds raised with it.
                     ++outcome_.found[static_cast<std::size_t>(problem.kind)];
                     if (problem.kind == RecordProblemKind::kPartialRecord) {
                       outcome_.partialBytes = problem.found;
                     }
                     if (check_.Mends(problem.kind)) {
                       ++mendable;
                     } else if (problem.kind != RecordProblemKind::kTooManySongs) {
                       // Too many songs is a fault of the whole file, so it shows in the counts
                       // but not among the remaining problems.
                       outcome_.remaining.push_back(problem);
                     }
                   });
    // Too many songs stops the repair even when other problems could be mended; the counts
    // gathered so far stay in the outcome.
    if (outcome_.Found(RecordProblemKind::kTooManySongs) > 0) return false;
    if (mendable == 0) return false;
    outcome_.headerMade =
        headerMark_ && (outcome_.Found(RecordProblemKind::kWrongHeaderLevel) > 0 ||
                        outcome_.Found(RecordProblemKind::kWrongHeaderNumber) > 0);
    description_.summary =
        RepairSummary(outcome_.headerMade, outcome_.Found(RecordProblemKind::kNumber),
                      outcome_.LengthBytes(), outcome_.partialBytes);
    return true;
  }

  void WriteNewFile(RecordFile* old, RecordFile& fresh) override {
    // The survey has already read through the file, so the copy goes back to the header. Only
    // whole records are copied, which is how a partial one at the end gets dropped.
    old->Seek(0);
    ForEachRecord(*old, outcome_.wholeRecords, [&](StoredRecord record, std::int64_t position) {
      fresh.Write(check_.Repaired(record, position));
    });
  }

  const ChangeDescription& Description() const { return description_; }

 private:
  std::optional<std::int32_t> headerMark_;
  SongFileCheck check_;
  RepairOutcome& outcome_;
  ChangeDescription description_;
};

}  // namespace

CheckOutcome CheckSongFileRecords(FileSystem& files, const std::string& location,
                                  std::optional<std::int32_t> headerMark) {
  CheckOutcome outcome;
  std::optional<OpenedSongFile> song = OpenSongFileForReading(files, location);
  if (!song) {
    outcome.stop = SurveyStop::kNoSongFile;
    return outcome;
  }
  outcome.wholeRecords = song->wholeRecords;
  outcome.sizeBytes = song->sizeBytes;
  if (song->wholeRecords == 0) {
    outcome.stop = SurveyStop::kNoHeader;
    return outcome;
  }
  const SongFileCheck check(headerMark);
  SurveySongFile(*song->records, song->wholeRecords, song->sizeBytes, check,
                 [&](const RecordProblem& problem) { outcome.problems.push_back(problem); });
  song->records->Close();
  // Reached only when the file has a header: the early returns above leave historyProblem empty
  // without looking at the history.
  outcome.historyProblem = ProbeSongHistory(files);
  return outcome;
}

RepairOutcome RepairSongFileRecords(FileSystem& files, const RepairRequest& request) {
  RepairOutcome outcome;
  // A damaged history is set aside (with its notice) even when SONGS.DAT
  // itself needs nothing.
  SettleSongHistory(files);
  SongFileRepair repair(request, outcome);
  // A missing file may "be made": ShouldCreate refuses it, so that a missing
  // file is an outcome and not the store's code 2.
  const ChangeResult result =
      ChangeSongFile(files, repair,
                     {.locations = request.locations,
                      .createIfMissing = true,
                      .backup = request.keepBackup ? Backup::kKeepOld : Backup::kNone,
                      .description = &repair.Description()});
  outcome.written = result.written;
  outcome.backup = result.backup;
  // Copied only after a write, so `change` stays empty when nothing was written.
  if (result.written) outcome.change = repair.Description();
  return outcome;
}

}  // namespace quav
