/*
 * Reads the whole records in order, a chunk at a time, and passes each problem to a callback,
 * merging those found from the file's size among those of the records by position.
 */
#include "bulk/song_file_survey.h"

#include <algorithm>
#include <vector>

#include "platform/text/message_text.h"

namespace quav {
namespace {

constexpr std::int64_t kRecordsPerRead = 1024;

}  // namespace

void SurveySongFile(RecordFile& records, std::int64_t wholeRecords, long long sizeBytes,
                    const SongFileCheck& check,
                    const std::function<void(const RecordProblem&)>& onProblem) {
  std::vector<RecordProblem> sizeProblems;
  check.CheckSize(sizeBytes, sizeProblems);
  std::vector<RecordProblem> problems;
  std::size_t nextSizeProblem = 0;
  records.Seek(0);
  while (records.Position() < wholeRecords) {
    const std::int64_t first = records.Position();
    // The minimum keeps the last read inside the whole records: 2500 are asked for as 1024, 1024
    // and 452, and a partial record at the end is not read.
    const std::span<const std::uint8_t> chunk =
        records.ReadInPlace(std::min(kRecordsPerRead, wholeRecords - first));
    for (std::size_t at = 0; at < chunk.size(); at += kSongRecordSize) {
      const std::int64_t position = first + static_cast<std::int64_t>(at / kSongRecordSize);
      // Size problems come out just before the record they name; this relies on CheckSize listing
      // them in ascending order.
      while (nextSizeProblem < sizeProblems.size() &&
             sizeProblems[nextSizeProblem].record <= position) {
        onProblem(sizeProblems[nextSizeProblem++]);
      }
      problems.clear();
      check.CheckRecord(
          std::span<const std::uint8_t, kSongRecordSize>(chunk.data() + at, kSongRecordSize),
          position, problems);
      for (const RecordProblem& problem : problems) onProblem(problem);
    }
  }
  while (nextSizeProblem < sizeProblems.size()) onProblem(sizeProblems[nextSizeProblem++]);
}

std::string SurveySummary(std::int64_t wholeRecords, std::int64_t problems) {
  // The header is counted in wholeRecords, so 41 records are 40 songs.
  return "SONGS.DAT: " + Counted(wholeRecords - 1, "song", "songs") + ", " +
         (problems == 0 ? std::string("no problems") : Counted(problems, "problem", "problems"));
}

}  // namespace quav
