#include "usecases/song_changes.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/files/record_file.h"
#include "songfile/record_walk.h"
#include "songfile/song_file_scan.h"
#include "usecases/change_summaries.h"

namespace quav {
namespace {

constexpr std::int64_t kNowhere = -1;

// A one-song edit as a change of the whole file, streamed: the records it
// names are read and checked under the lock, then the old file is copied
// into the new one a read buffer at a time, the edit applied where it falls
// and every song numbered by its position. On the way it makes the scans the
// history keeps of both files, so neither is read again.
class OneSongChange final : public SongFileChange {
 public:
  OneSongChange(const OneSongEdit& edit, std::optional<std::int32_t> headerMark,
                const std::string& by)
      : edit_(edit), headerMark_(headerMark), description_{by, {}} {}

  bool ShouldCreate() override {
    result_ = {};
    if (!headerMark_) {
      result_.outcome = SongEditOutcome::kNoSongFile;
      return false;
    }
    header_ = EncodeHeaderRecord(*headerMark_);
    return Plan(nullptr, 1);
  }

  bool ShouldChange(RecordFile& old) override {
    result_ = {};
    const std::int64_t whole = old.Size();  // a partial record at the end is dropped
    if (whole == 0) {
      result_.outcome = SongEditOutcome::kNoHeader;
      return false;
    }
    // A file past the most songs a number can carry is refused before it is
    // read: its songs cannot all be numbered by position.
    if (whole - 1 > kMaxSongs) {
      result_.outcome = SongEditOutcome::kFull;
      result_.count = static_cast<std::int32_t>(std::min<std::int64_t>(whole - 1, INT32_MAX));
      return false;
    }
    return Plan(&old, whole);
  }

  void WriteNewFile(RecordFile* old, RecordFile& fresh) override {
    scans_ = {};
    scans_.after.exists = true;
    const auto records = static_cast<std::size_t>(result_.count + 1);
    scans_.after.keys.reserve(records);
    scans_.after.numbers.reserve(records);
    writtenTag_.reset();
    std::optional<FileTagMaker> tag;
    if (edit_.tellFileTag) tag.emplace(records * kSongRecordSize);
    std::int64_t position = 0;
    auto put = [&](StoredRecord record, std::uint64_t key) {
      RecordBytes bytes;
      std::copy(record.begin(), record.end(), bytes.begin());
      if (position > 0) NumberByPosition(bytes, position);  // the header is kept byte for byte
      fresh.Write(bytes);
      if (tag) tag->Add(bytes);
      scans_.after.keys.push_back(key);
      scans_.after.numbers.push_back(static_cast<std::uint16_t>(StoredNumber(bytes)));
      ++position;
    };
    const std::uint64_t extraKey = RecordKey(extra_);
    if (!old) {
      put(header_, RecordKey(header_));
      if (extraAt_ == 1) put(extra_, extraKey);
      if (tag) writtenTag_ = tag->Finish({});
      scansMade_ = true;
      return;
    }
    scans_.before.exists = true;
    scans_.before.keys.reserve(static_cast<std::size_t>(whole_));
    scans_.before.numbers.reserve(static_cast<std::size_t>(whole_));
    const std::uint64_t songKey = RecordKey(edit_.song);
    old->Seek(0);
    ForEachRecord(*old, whole_, [&](StoredRecord record, std::int64_t at) {
      const std::uint64_t key = RecordKey(record);
      scans_.before.keys.push_back(key);
      scans_.before.numbers.push_back(static_cast<std::uint16_t>(StoredNumber(record)));
      if (at == extraAt_) put(extra_, extraKey);
      if (at == removedAt_) return;
      if (at == replacedAt_) {
        put(edit_.song, songKey);
      } else {
        put(record, key);
      }
    });
    if (extraAt_ == whole_) put(extra_, extraKey);
    if (tag) writtenTag_ = tag->Finish({});
    // A partial record at the end of the old file is in its scan too, and
    // was not read: the history reads the file itself then.
    scansMade_ = old->SizeBytes() == whole_ * static_cast<long long>(kSongRecordSize);
    // The very bytes of the old file (a set to the values the song has, a
    // move to its own place, in a file numbered in order): put in place, but
    // with nothing for the history to take back.
    description_.sameBytes = scansMade_ && scans_.before.keys == scans_.after.keys &&
                             scans_.before.numbers == scans_.after.numbers;
  }

  const ScansOfChange* ScansMade() const override { return scansMade_ ? &scans_ : nullptr; }

  // Taken of the records as they were written: no need to read the file back.
  std::optional<std::uint64_t> WrittenFileTag() override { return writtenTag_; }

  SongEditResult& Result() { return result_; }
  const ChangeDescription& Description() const { return description_; }

 private:
  bool IsSong(std::int32_t number) const { return number >= 1 && number < whole_; }

  // The record at `number` of the old file (without one, no number names a
  // song).
  RecordBytes ReadAt(RecordFile* old, std::int32_t number) const {
    if (!old) throw std::logic_error("a song read from a file that is not there");
    RecordBytes record;
    old->Seek(number);
    old->Read(record);
    return record;
  }

  // kDone when the record read is the one the caller named; kStale, with the
  // record there now, when it is not.
  SongEditOutcome StillThere(const RecordBytes& there) {
    if (TagOfRecord(there) == edit_.expected) return SongEditOutcome::kDone;
    result_.current = there;
    return SongEditOutcome::kStale;
  }

  // Checks the edit against the file of `whole` records (the header first;
  // `old` null when there is none yet, only the new header) and says where it
  // falls in the pass.
  bool Plan(RecordFile* old, std::int64_t whole) {
    whole_ = whole;
    removedAt_ = replacedAt_ = extraAt_ = kNowhere;
    scansMade_ = false;
    result_.count = static_cast<std::int32_t>(whole - 1);
    result_.outcome = Decide(old);
    if (result_.outcome != SongEditOutcome::kDone) return false;
    const std::int64_t after =
        whole + (extraAt_ == kNowhere ? 0 : 1) - (removedAt_ == kNowhere ? 0 : 1);
    result_.count = static_cast<std::int32_t>(after - 1);
    if (result_.number > 0) {
      RecordBytes stored = edit_.kind == OneSongEdit::Kind::kMove ? extra_ : edit_.song;
      NumberByPosition(stored, result_.number);
      result_.stored = stored;
    }
    // The edit's summary is what the store keeps with the change.
    description_.summary = result_.change.summary;
    result_.change = description_;
    return true;
  }

  SongEditOutcome Decide(RecordFile* old) {
    const std::int32_t number = edit_.number;
    switch (edit_.kind) {
      case OneSongEdit::Kind::kReplace: {
        if (!IsSong(number)) return SongEditOutcome::kNoSuchSong;
        const RecordBytes there = ReadAt(old, number);
        if (StillThere(there) != SongEditOutcome::kDone) return SongEditOutcome::kStale;
        result_.change.summary = SetSummary(number, there, edit_.song);
        replacedAt_ = number;
        result_.number = number;
        return SongEditOutcome::kDone;
      }
      case OneSongEdit::Kind::kInsert:
        if (number < 1 || number > whole_) return SongEditOutcome::kNoSuchSong;
        if (whole_ - 1 >= kMaxSongs) return SongEditOutcome::kFull;
        result_.change.summary = InsertedSummary(number, edit_.song);
        extra_ = edit_.song;
        extraAt_ = number;
        result_.number = number;
        return SongEditOutcome::kDone;
      case OneSongEdit::Kind::kDelete: {
        if (!IsSong(number)) return SongEditOutcome::kNoSuchSong;
        const RecordBytes there = ReadAt(old, number);
        if (StillThere(there) != SongEditOutcome::kDone) return SongEditOutcome::kStale;
        result_.change.summary = DeletedSummary(number, there);
        removedAt_ = number;
        result_.number = 0;
        return SongEditOutcome::kDone;
      }
      case OneSongEdit::Kind::kMove: {
        const std::int32_t to = edit_.to;
        if (!IsSong(number) || !IsSong(to)) return SongEditOutcome::kNoSuchSong;
        extra_ = ReadAt(old, number);
        if (StillThere(extra_) != SongEditOutcome::kDone) return SongEditOutcome::kStale;
        result_.change.summary = MovedSummary(number, to, extra_);
        // The songs between the two places shift by one towards `number`.
        removedAt_ = number;
        extraAt_ = number < to ? to + 1 : to;
        result_.number = to;
        return SongEditOutcome::kDone;
      }
    }
    return SongEditOutcome::kNoSuchSong;
  }

  OneSongEdit edit_;
  std::optional<std::int32_t> headerMark_;
  RecordBytes header_{};  // a new file's header, when there is no old file
  std::int64_t whole_ = 0;
  // Old positions: the record dropped, the one replaced by the edit's song,
  // and the one before which `extra_` (a song put in or moved) is written;
  // whole_ for after the last.
  std::int64_t removedAt_ = kNowhere;
  std::int64_t replacedAt_ = kNowhere;
  std::int64_t extraAt_ = kNowhere;
  RecordBytes extra_{};
  ScansOfChange scans_;
  bool scansMade_ = false;
  std::optional<std::uint64_t> writtenTag_;
  SongEditResult result_;
  ChangeDescription description_;
};

}  // namespace

SongEditResult EditOneSong(FileSystem& files, const StoreLocations& locations,
                           const std::string& by, const OneSongEdit& edit,
                           std::optional<std::int32_t> headerMark) {
  OneSongChange change(edit, headerMark, by);
  const ChangeResult done = ChangeSongFile(files, change,
                                           {.locations = locations,
                                            .createIfMissing = true,
                                            .description = &change.Description(),
                                            .tellFileTag = edit.tellFileTag});
  SongEditResult& result = change.Result();
  if (done.written) {
    result.fileTag = done.fileTag;
    result.entry = done.entry;
  }
  return result;
}

SongEditResult ReplaceSongAt(FileSystem& files, const StoreLocations& locations,
                             std::int32_t number, SongTag expected, const RecordBytes& song,
                             const std::string& by, bool tellFileTag) {
  return EditOneSong(files, locations, by,
                     {.kind = OneSongEdit::Kind::kReplace,
                      .number = number,
                      .expected = expected,
                      .song = song,
                      .tellFileTag = tellFileTag});
}

SongEditResult MoveSongTo(FileSystem& files, const StoreLocations& locations, std::int32_t from,
                          std::int32_t to, SongTag expected, const std::string& by,
                          bool tellFileTag) {
  return EditOneSong(files, locations, by,
                     {.kind = OneSongEdit::Kind::kMove,
                      .number = from,
                      .to = to,
                      .expected = expected,
                      .tellFileTag = tellFileTag});
}

SongEditResult DeleteSongAt(FileSystem& files, const StoreLocations& locations, std::int32_t number,
                            SongTag expected, const std::string& by, bool tellFileTag) {
  return EditOneSong(files, locations, by,
                     {.kind = OneSongEdit::Kind::kDelete,
                      .number = number,
                      .expected = expected,
                      .tellFileTag = tellFileTag});
}

}  // namespace quav
