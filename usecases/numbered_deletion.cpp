#include "usecases/numbered_deletion.h"

#include "usecases/change_summaries.h"
#include "usecases/song_deletion.h"

namespace quav {
namespace {

// The rewrite without the chosen song: the whole new file as songs.Tmp, then
// one rename.
class SongRemoval final : public SongFileChange {
 public:
  SongRemoval(const RecordFile::Identity& counted, std::int32_t chosen, const std::string& by)
      : counted_(counted), chosen_(chosen), description_{by, {}} {}

  bool ShouldChange(RecordFile& old) override {
    if (old.Size() > kMaxDeleteRecords) {
      result_.outcome = NumberedDeletion::kTooManySongs;
    } else if (!(old.OpenedIdentity() == counted_)) {
      result_.outcome = NumberedDeletion::kFileReplaced;
    }
    return result_.outcome == NumberedDeletion::kDone;
  }

  void WriteNewFile(RecordFile* old, RecordFile& fresh) override {
    const std::int64_t records = old->Size();  // whole records: a partial tail is dropped
    SongDeletion deletion(chosen_);
    RecordBytes record;
    description_.summary = NothingDeletedSummary(chosen_);
    // Whether the new file is the old one byte for byte: nothing dropped,
    // renumbered or cut off. Only a change of a byte is kept in the history.
    bool same = old->SizeBytes() == records * static_cast<std::int64_t>(kSongRecordSize);
    for (std::int64_t position = 0; position < records; ++position) {
      old->Read(record);
      const RecordBytes read = record;
      if (deletion.Take(record)) {
        fresh.Write(record);
        same = same && record == read;
      } else {
        description_.summary = DeletedSummary(chosen_, record);
        same = false;
      }
    }
    description_.sameBytes = same;
    result_.dropped = deletion.Dropped();
  }

  const ChangeDescription& Description() const { return description_; }
  NumberedDeletionResult Result() const {
    NumberedDeletionResult result = result_;
    if (result.outcome == NumberedDeletion::kDone) result.change = description_;
    return result;
  }

 private:
  RecordFile::Identity counted_;
  std::int32_t chosen_;
  ChangeDescription description_;
  NumberedDeletionResult result_;
};

}  // namespace

NumberedDeletionResult DeleteSongNumbered(FileSystem& files, const StoreLocations& locations,
                                          const RecordFile::Identity& counted, std::int32_t chosen,
                                          const std::string& by) {
  SongRemoval removal(counted, chosen, by);
  ChangeSongFile(files, removal, {.locations = locations, .description = &removal.Description()});
  return removal.Result();
}

}  // namespace quav
