#include "usecases/song_changes.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/files/record_file.h"
#include "songfile/record_walk.h"
#include "usecases/change_summaries.h"

namespace quav {
namespace {

// An edit as a change of the whole file: every record of the old file read
// under the lock, the edit applied, every song given its position as its
// number, and the new file written from that.
class WholeFileEdit final : public SongFileChange {
 public:
  WholeFileEdit(RecordsEdit edit, std::optional<std::int32_t> headerMark, const std::string& by)
      : edit_(std::move(edit)), headerMark_(headerMark), description_{by, {}} {}

  bool ShouldCreate() override {
    result_ = {};
    if (!headerMark_) {
      result_.outcome = SongEditOutcome::kNoSongFile;
      return false;
    }
    records_.assign(1, EncodeHeaderRecord(*headerMark_));
    return Apply();
  }

  bool ShouldChange(RecordFile& old) override {
    result_ = {};
    const std::int64_t whole = old.Size();  // a partial record at the end is dropped
    if (whole == 0) {
      result_.outcome = SongEditOutcome::kNoHeader;
      return false;
    }
    // A file past the most songs a number can carry is refused before it is
    // read whole: its songs cannot all be numbered by position.
    if (whole - 1 > kMaxSongs) {
      result_.outcome = SongEditOutcome::kFull;
      result_.count = static_cast<std::int32_t>(std::min<std::int64_t>(whole - 1, INT32_MAX));
      return false;
    }
    records_.clear();
    records_.reserve(static_cast<std::size_t>(whole));
    ForEachRecord(old, whole, [this](StoredRecord record, std::int64_t) {
      std::copy(record.begin(), record.end(), records_.emplace_back().begin());
    });
    return Apply();
  }

  void WriteNewFile(RecordFile*, RecordFile& fresh) override {
    for (const RecordBytes& record : records_) fresh.Write(record);
  }

  // The records written are all here: no need to read the file back.
  std::optional<std::uint64_t> WrittenFileTag() override {
    static_assert(sizeof(RecordBytes) == kSongRecordSize);
    return TagOfFile({reinterpret_cast<const std::uint8_t*>(records_.data()),
                      records_.size() * kSongRecordSize});
  }

  SongEditResult& Result() { return result_; }
  const ChangeDescription& Description() const { return description_; }

 private:
  bool Apply() {
    result_.count = static_cast<std::int32_t>(records_.size() - 1);
    result_.outcome = edit_(records_, result_);
    if (result_.outcome != SongEditOutcome::kDone) return false;
    for (std::size_t position = 1; position < records_.size(); ++position) {
      NumberByPosition(records_[position], static_cast<std::int64_t>(position));
    }
    result_.count = static_cast<std::int32_t>(records_.size() - 1);
    if (result_.number > 0) result_.stored = records_[static_cast<std::size_t>(result_.number)];
    // The edit put its summary in the result; the store reads it from here.
    description_.summary = result_.change.summary;
    result_.change = description_;
    return true;
  }

  RecordsEdit edit_;
  std::optional<std::int32_t> headerMark_;
  std::vector<RecordBytes> records_;
  SongEditResult result_;
  ChangeDescription description_;
};

bool IsSong(std::int32_t number, const std::vector<RecordBytes>& records) {
  return number >= 1 && static_cast<std::size_t>(number) < records.size();
}

// kDone when the record at `number` is the one `expected` names; kStale, with
// the record there now, when it is not.
SongEditOutcome StillThere(const std::vector<RecordBytes>& records, std::int32_t number,
                           SongTag expected, SongEditResult& result) {
  const RecordBytes& there = records[static_cast<std::size_t>(number)];
  if (TagOfRecord(there) == expected) return SongEditOutcome::kDone;
  result.current = there;
  return SongEditOutcome::kStale;
}

std::ptrdiff_t At(std::int32_t number) { return static_cast<std::ptrdiff_t>(number); }

}  // namespace

SongEditResult EditSongRecords(FileSystem& files, const StoreLocations& locations,
                               const std::string& by, RecordsEdit edit,
                               std::optional<std::int32_t> headerMark) {
  WholeFileEdit change(std::move(edit), headerMark, by);
  const ChangeResult done = ChangeSongFile(files, change,
                                           {.locations = locations,
                                            .createIfMissing = true,
                                            .description = &change.Description(),
                                            .tellFileTag = true});
  SongEditResult& result = change.Result();
  if (done.written) {
    result.fileTag = done.fileTag;
    result.entry = done.entry;
  }
  return result;
}

SongEditResult ReplaceSongAt(FileSystem& files, const StoreLocations& locations,
                             std::int32_t number, SongTag expected, const RecordBytes& song,
                             const std::string& by) {
  return EditSongRecords(
      files, locations, by, [&](std::vector<RecordBytes>& records, SongEditResult& result) {
        if (!IsSong(number, records)) return SongEditOutcome::kNoSuchSong;
        const SongEditOutcome there = StillThere(records, number, expected, result);
        if (there != SongEditOutcome::kDone) return there;
        result.change.summary = SetSummary(number, records[static_cast<std::size_t>(number)], song);
        records[static_cast<std::size_t>(number)] = song;
        result.number = number;
        return SongEditOutcome::kDone;
      });
}

SongEditResult MoveSongTo(FileSystem& files, const StoreLocations& locations, std::int32_t from,
                          std::int32_t to, SongTag expected, const std::string& by) {
  return EditSongRecords(
      files, locations, by, [&](std::vector<RecordBytes>& records, SongEditResult& result) {
        if (!IsSong(from, records) || !IsSong(to, records)) return SongEditOutcome::kNoSuchSong;
        const SongEditOutcome there = StillThere(records, from, expected, result);
        if (there != SongEditOutcome::kDone) return there;
        result.change.summary = MovedSummary(from, to, records[static_cast<std::size_t>(from)]);
        // The songs between the two places shift by one towards `from`.
        if (from < to) {
          std::rotate(records.begin() + At(from), records.begin() + At(from) + 1,
                      records.begin() + At(to) + 1);
        } else {
          std::rotate(records.begin() + At(to), records.begin() + At(from),
                      records.begin() + At(from) + 1);
        }
        result.number = to;
        return SongEditOutcome::kDone;
      });
}

SongEditResult DeleteSongAt(FileSystem& files, const StoreLocations& locations, std::int32_t number,
                            SongTag expected, const std::string& by) {
  return EditSongRecords(
      files, locations, by, [&](std::vector<RecordBytes>& records, SongEditResult& result) {
        if (!IsSong(number, records)) return SongEditOutcome::kNoSuchSong;
        const SongEditOutcome there = StillThere(records, number, expected, result);
        if (there != SongEditOutcome::kDone) return there;
        result.change.summary = DeletedSummary(number, records[static_cast<std::size_t>(number)]);
        records.erase(records.begin() + At(number));
        result.number = 0;
        return SongEditOutcome::kDone;
      });
}

}  // namespace quav
