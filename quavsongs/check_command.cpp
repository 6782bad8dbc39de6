// check: one line for each problem SONGS.DAT has, then a summary. Opens the
// file read-only and writes nothing.

#include "platform/text/message_text.h"
#include "quavsongs/bulk_failure.h"
#include "quavsongs/header_mark.h"
#include "quavsongs/song_file_reading.h"
#include "quavsongs/subcommands.h"
#include "usecases/check_songs.h"

namespace quav {

int CheckSongs(FileSystem& files, const CheckOptions& options, TextSink& out, TextSink&) {
  const CheckOutcome checked =
      CheckSongFileRecords(files, kSongFileLocation, ChosenHeaderMark(files, options.markChoice));
  // A missing file, or one without a header, ends in BulkFailure before anything is written, so
  // the summary below can take one off for the header.
  switch (checked.stop) {
    case SurveyStop::kSurveyed: break;
    case SurveyStop::kNoSongFile: throw BulkFailure{MissingSongFileProblem()};
    case SurveyStop::kNoHeader: throw BulkFailure{NoHeaderProblem(checked.sizeBytes)};
  }
  for (const RecordProblem& problem : checked.problems) {
    out.Write(DescribeRecordProblem(problem) + "\n");
  }
  if (checked.historyProblem) out.Write(*checked.historyProblem + "\n");
  // A history problem counts as one on top of the record problems, so it alone is enough to end
  // with status 1.
  const auto problems =
      static_cast<std::int64_t>(checked.problems.size()) + (checked.historyProblem ? 1 : 0);
  // wholeRecords counts the header too, so 13 records are reported as 12 songs.
  out.Write(
      "SONGS.DAT: " + Counted(checked.wholeRecords - 1, "song", "songs") + ", " +
      (problems == 0 ? std::string("no problems") : Counted(problems, "problem", "problems")) +
      "\n");
  return problems == 0 ? 0 : 1;
}

}  // namespace quav
