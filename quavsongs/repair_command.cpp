// repair: rewrites SONGS.DAT as the file check would find clean wherever that
// needs no guessing (usecases/check_songs.h), and says what it changed in one
// line for each kind of change. A file that needs nothing is not written at
// all.

#include "platform/text/message_text.h"
#include "quavsongs/backup_line.h"
#include "quavsongs/bulk_failure.h"
#include "quavsongs/header_mark.h"
#include "quavsongs/song_file_reading.h"
#include "quavsongs/subcommands.h"
#include "usecases/check_songs.h"

namespace quav {
namespace {

// What was done and what is left, one line each; the exit status.
int Report(const RepairOutcome& repair, std::optional<std::int32_t> mark, TextSink& out) {
  // Checked first and returned from at once, so an oversized list gets this one line and status 1,
  // without the remaining problems being listed.
  if (repair.Found(RecordProblemKind::kTooManySongs) > 0) {
    // One whole record is the header, hence the minus one: 301 whole records are reported as 300
    // songs.
    out.Write("SONGS.DAT holds " + std::to_string(repair.wholeRecords - 1) + " songs, more than " +
              std::to_string(kMaxSongs) +
              ": nothing written; export them, shorten the list and import it with "
              "--replace\n");
    return 1;
  }
  // The lines below speak of changes in the past tense, so they depend on the file having been
  // written, not just on problems having been found.
  if (repair.written) {
    // The mark is dereferenced here without a test, so headerMade must imply that a mark was
    // chosen.
    if (repair.headerMade) {
      out.Write("made the header the standard header for mark " + std::to_string(*mark) + "\n");
    }
    if (const std::int64_t numbers = repair.Found(RecordProblemKind::kNumber); numbers > 0) {
      out.Write("renumbered " + Counted(numbers, "song", "songs") + " by position\n");
    }
    if (const std::int64_t lengths = repair.LengthBytes(); lengths > 0) {
      out.Write("set " + Counted(lengths, "length byte", "length bytes") +
                " above the field's capacity to the capacity\n");
    }
    if (repair.Found(RecordProblemKind::kPartialRecord) > 0) {
      out.Write("dropped the partial record of " + std::to_string(repair.partialBytes) +
                " bytes at the end\n");
    }
  }
  // Runs whether or not anything was written, so one run can report both changes made and problems
  // left.
  for (const RecordProblem& problem : repair.remaining) {
    std::string line = DescribeRecordProblem(problem) + "; left as it is";
    if (problem.kind == RecordProblemKind::kWrongHeaderLevel) {
      line += " (--mark or --config makes it the standard header)";
    }
    out.Write(line + "\n");
  }
  if (!repair.written && repair.remaining.empty()) out.Write("SONGS.DAT needs no repair\n");
  // Anything left over gives status 1, even when other repairs were written; 0 means no problem
  // remains.
  return repair.remaining.empty() ? 0 : 1;
}

}  // namespace

int RepairSongs(FileSystem& files, const CheckOptions& options, TextSink& out, TextSink&) {
  // Chosen before the repair because both the repair and the report's header line need the same
  // value.
  const std::optional<std::int32_t> mark = ChosenHeaderMark(files, options.markChoice);
  const RepairOutcome repair = RepairSongFileRecords(files, {.locations = kBulkLocations,
                                                             .headerMark = mark,
                                                             .keepBackup = !options.noBackup,
                                                             .by = "quavsongs repair"});
  // Both failing stops throw here, so Report only sees an outcome whose survey was completed.
  switch (repair.stop) {
    case SurveyStop::kSurveyed: break;
    case SurveyStop::kNoSongFile: throw BulkFailure{MissingSongFileProblem()};
    case SurveyStop::kNoHeader: throw BulkFailure{NoHeaderProblem(repair.sizeBytes)};
  }
  const int status = Report(repair, mark, out);
  // Follows the report and doesn't affect the status, so a partly successful repair still names
  // its backup.
  if (repair.backup) out.Write(BackupLine(*repair.backup));
  return status;
}

}  // namespace quav
