#include "usecases/song_addition.h"

#include "songfile/song_store.h"
#include "usecases/change_summaries.h"

namespace quav {

AddResult AddSongAtEnd(FileSystem& files, const AddRequest& request, const RecordBytes& song) {
  AddResult result;
  if (request.refuseHeaderless) {
    if (std::optional<OpenedSongFile> old = OpenSongFileForReading(files, request.location)) {
      old->records->Close();
      if (old->wholeRecords == 0) {
        result.outcome = AddOutcome::kNoHeader;
        result.sizeBytes = old->sizeBytes;
        return result;
      }
    } else if (!request.headerMark) {
      result.outcome = AddOutcome::kNoSongFile;
      return result;
    }
  }
  result.stored = song;
  const auto describe = [&](std::int32_t number) {
    result.change = {request.by, AddedSummary(number, song)};
    return result.change;
  };
  switch (AppendSong(files, request.location, request.headerMark, result.stored, describe)) {
    case AppendResult::kAdded: break;
    case AppendResult::kFileFull:
      result.outcome = AddOutcome::kFull;
      result.change = {};
      return result;
    case AppendResult::kNoSongFile:
      result.outcome = AddOutcome::kNoSongFile;
      return result;
  }
  result.number = StoredNumber(result.stored);
  return result;
}

}  // namespace quav
