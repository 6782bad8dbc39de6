/*
 * Adds one song through the store and turns the store's answer into an AddResult. When asked to,
 * it looks at the header first and can refuse there; otherwise AppendSong numbers the record,
 * calls `describe` for the summary and fills the report.
 */
#include "usecases/song_addition.h"

#include "songfile/header_or_mark.h"
#include "songfile/song_store.h"
#include "usecases/change_summaries.h"

namespace quav {

AddResult AddSongAtEnd(FileSystem& files, const AddRequest& request, const RecordBytes& song) {
  AddResult result;
  if (request.refuseHeaderless) {
    const HeaderOrMark before = CheckHeaderOrMark(files, request.location, request.headerMark);
    switch (before.state) {
      case HeaderOrMark::State::kHeader:
      case HeaderOrMark::State::kNewWithMark: break;
      case HeaderOrMark::State::kNoHeader:
        result.outcome = AddOutcome::kNoHeader;
        result.sizeBytes = before.file->sizeBytes;
        return result;
      case HeaderOrMark::State::kNoFileNoMark:
        result.outcome = AddOutcome::kNoSongFile;
        return result;
    }
  }
  // A copy for the store to number; the caller's `song` stays as it was encoded.
  result.stored = song;
  const auto describe = [&](std::int32_t number) {
    result.change = {request.by, AddedSummary(number, song)};
    return result.change;
  };
  AppendReport report{.tellFileTag = request.tellFileTag};
  switch (
      AppendSong(files, request.location, request.headerMark, result.stored, describe, &report)) {
    case AppendResult::kAdded: break;
    case AppendResult::kFileFull:
      result.outcome = AddOutcome::kFull;
      // Drops anything `describe` left here, since no song was added.
      result.change = {};
      return result;
    case AppendResult::kNoSongFile: result.outcome = AddOutcome::kNoSongFile; return result;
  }
  // Read back from the record because the store picks the number: after 20 songs it is 21.
  result.number = StoredNumber(result.stored);
  result.entry = report.entry;
  result.fileTag = report.fileTag;
  return result;
}

}  // namespace quav
