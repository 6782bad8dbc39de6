/*
 * Merges two sources of problems into one stream: those of the file's size, gathered before the
 * pass, and those of each record, found as it is read.
 */
#include "usecases/song_file_survey.h"

#include <algorithm>
#include <vector>

#include "songfile/record_walk.h"

namespace quav {

void SurveySongFile(RecordFile& records, std::int64_t wholeRecords, long long sizeBytes,
                    const SongFileCheck& check,
                    const std::function<void(const RecordProblem&)>& onProblem) {
  std::vector<RecordProblem> sizeProblems;
  check.CheckSize(sizeBytes, sizeProblems);
  std::vector<RecordProblem> problems;
  std::size_t nextSizeProblem = 0;
  records.Seek(0);
  ForEachRecord(records, wholeRecords, [&](StoredRecord record, std::int64_t position) {
    // Size problems go out ahead of the record's own at the same position; this relies on
    // CheckSize listing them by ascending record.
    while (nextSizeProblem < sizeProblems.size() &&
           sizeProblems[nextSizeProblem].record <= position) {
      onProblem(sizeProblems[nextSizeProblem++]);
    }
    // The header always gets the full check.
    if (position != 0 && SongFileCheck::IsSoundSong(record, position)) return;
    problems.clear();
    check.CheckRecord(record, position, problems);
    for (const RecordProblem& problem : problems) onProblem(problem);
  });
  while (nextSizeProblem < sizeProblems.size()) onProblem(sizeProblems[nextSizeProblem++]);
}

}  // namespace quav
