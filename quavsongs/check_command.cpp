// check: one line for each problem SONGS.DAT has, then a summary. Opens the
// file read-only and writes nothing.

#include <algorithm>
#include <vector>

#include "quavsongs/bulk_failure.h"
#include "quavsongs/header_mark.h"
#include "quavsongs/song_file_reading.h"
#include "quavsongs/song_file_survey.h"
#include "quavsongs/subcommands.h"
#include "platform/files/file_lock.h"
#include "songfile/song_file_check.h"
#include "songfile/song_history.h"

namespace quav {

int CheckSongs(FileSystem& files, const CheckOptions& options, TextSink& out, TextSink&) {
  const SongFileCheck check(ChosenHeaderMark(files, options.markChoice));
  OpenedSongFile song = OpenSongFileWithHeader(files);
  std::int64_t problems = 0;
  SurveySongFile(*song.records, song.wholeRecords, song.sizeBytes, check,
                 [&](const RecordProblem& problem) {
                   ++problems;
                   out.Write(DescribeRecordProblem(problem) + "\n");
                 });
  song.records->Close();
  // The history beside it: a damaged one is a problem too, which repair mends.
  DirectoryLock lock(files, std::string(kHistoryFileName));
  if (const std::optional<std::string> history =
          SongHistory(files, std::string(kHistoryFileName)).Probe()) {
    ++problems;
    out.Write(*history + "\n");
  }
  lock.Release();
  out.Write(SurveySummary(song.wholeRecords, problems) + "\n");
  return problems == 0 ? 0 : 1;
}

}  // namespace quav
