#pragma once
// check and repair: what is wrong with SONGS.DAT record by record
// (songfile/song_file_check.h), listed, or mended wherever that needs no
// guessing. A repair of a file that needs nothing writes nothing at all; one
// that does goes through the store as one whole-file change, keeping the old
// file as SONGS.BAK when asked. Neither prints anything: the front end words
// the problems (DescribeRecordProblem) and what was done.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "songfile/change_description.h"
#include "songfile/song_file_check.h"
#include "songfile/song_store.h"

namespace quav {

// Why a check or repair looked at no record.
enum class SurveyStop {
  kSurveyed,
  kNoSongFile,  // no SONGS.DAT
  kNoHeader,    // SONGS.DAT has no whole header record (`sizeBytes`)
};

struct CheckOutcome {
  SurveyStop stop = SurveyStop::kSurveyed;
  std::int64_t wholeRecords = 0;  // the header included
  long long sizeBytes = 0;
  std::vector<RecordProblem> problems;  // in file order
  // What is wrong with the history beside it (SONGS.HIS), which repair mends.
  std::optional<std::string> historyProblem;
};

// Opens the file read-only (and the history, to look at it); `headerMark`, when known, is what its
// header should be made from.
CheckOutcome CheckSongFileRecords(FileSystem& files, const std::string& location,
                                  std::optional<std::int32_t> headerMark);

struct RepairRequest {
  StoreLocations locations;
  std::optional<std::int32_t> headerMark = std::nullopt;  // none: a wrong header is left as it is
  bool keepBackup = true;                                 // the old file kept as SONGS.BAK
  std::string by;                                         // who asks: "quavsongs repair"
};

inline constexpr std::size_t kRecordProblemKinds =
    static_cast<std::size_t>(RecordProblemKind::kLyricsLength) + 1;

struct RepairOutcome {
  SurveyStop stop = SurveyStop::kSurveyed;
  // Surveyed: whether the file was written. False when it needed nothing
  // mended, or held more songs than it can number (kTooManySongs found).
  bool written = false;
  std::int64_t wholeRecords = 0;
  long long sizeBytes = 0;
  std::array<std::int64_t, kRecordProblemKinds> found{};  // problems found, by kind
  long long partialBytes = 0;            // a partial record at the end (dropped when written)
  std::vector<RecordProblem> remaining;  // left as they are, in file order
  std::optional<BackupMade> backup;
  ChangeDescription change;  // written: what the store kept with the change

  bool headerMade = false;  // written: the header made the standard one for the mark

  std::int64_t Found(RecordProblemKind kind) const { return found[static_cast<std::size_t>(kind)]; }
  // The length bytes found above their field's capacity (set to it when written).
  std::int64_t LengthBytes() const {
    return Found(RecordProblemKind::kClueLength) + Found(RecordProblemKind::kTitleLength) +
           Found(RecordProblemKind::kLyricsLength);
  }
};

RepairOutcome RepairSongFileRecords(FileSystem& files, const RepairRequest& request);

}  // namespace quav
