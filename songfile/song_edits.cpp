#include "songfile/song_edits.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/files/record_file.h"
#include "songfile/record_walk.h"

namespace quav {
namespace {

// FNV-1a, 64 bits: the same bytes give the same tag on every machine.
constexpr std::uint64_t kTagStart = 14695981039346656037ull;
constexpr std::uint64_t kTagPrime = 1099511628211ull;

std::uint64_t TagOver(std::uint64_t tag, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) tag = (tag ^ byte) * kTagPrime;
  return tag;
}

// What an edit does to the records (the header first), given the result to
// fill in; only kDone lets the new file be written.
using RecordsEdit = std::function<SongEditOutcome(std::vector<RecordBytes>&, SongEditResult&)>;

// An edit as a change of the whole file: every record of the old file read
// under the lock, the edit applied, every song given its position as its
// number, and the new file written from that.
class WholeFileEdit final : public SongFileChange {
 public:
  WholeFileEdit(RecordsEdit edit, std::optional<std::int32_t> headerMark)
      : edit_(std::move(edit)), headerMark_(headerMark) {}

  bool WantedNew() override {
    result_ = {};
    if (!headerMark_) {
      result_.outcome = SongEditOutcome::kNoSongFile;
      return false;
    }
    records_.assign(1, EncodeHeaderRecord(*headerMark_));
    return Apply();
  }

  bool Wanted(RecordFile& old) override {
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

  void Write(RecordFile*, RecordFile& fresh) override {
    for (const RecordBytes& record : records_) fresh.Write(record);
  }

  const SongEditResult& Result() const { return result_; }

 private:
  bool Apply() {
    result_.count = static_cast<std::int32_t>(records_.size() - 1);
    result_.outcome = edit_(records_, result_);
    if (result_.outcome != SongEditOutcome::kDone) return false;
    for (std::size_t position = 1; position < records_.size(); ++position) {
      SetStoredNumber(records_[position], static_cast<std::int16_t>(position));
    }
    result_.count = static_cast<std::int32_t>(records_.size() - 1);
    if (result_.number > 0) result_.stored = records_[static_cast<std::size_t>(result_.number)];
    return true;
  }

  RecordsEdit edit_;
  std::optional<std::int32_t> headerMark_;
  std::vector<RecordBytes> records_;
  SongEditResult result_;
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

SongEditResult RunEdit(FileSystem& files, const StoreLocations& locations, RecordsEdit edit,
                       std::optional<std::int32_t> headerMark = std::nullopt) {
  WholeFileEdit change(std::move(edit), headerMark);
  ChangeSongFile(files, locations, change, true);
  return change.Result();
}

std::ptrdiff_t At(std::int32_t number) { return static_cast<std::ptrdiff_t>(number); }

}  // namespace

SongTag TagOfRecord(std::span<const std::uint8_t, kSongRecordSize> bytes) {
  return TagOver(kTagStart, bytes);
}

SongFileContents ReadSongFile(FileSystem& files, const std::string& location) {
  SongFileContents contents;
  // Read as bytes, so a partial record at the end counts in the file's tag.
  std::optional<OpenedSongFile> opened = OpenSongFileForReading(files, location, 1);
  if (!opened) return contents;
  RecordFile& file = *opened->records;
  const std::int64_t size = opened->wholeRecords;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  while (file.Position() < size) {
    const std::span<const std::uint8_t> chunk = file.ReadInPlace(size - file.Position());
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  }
  file.Close();

  contents.exists = true;
  contents.sizeBytes = size;
  contents.fileTag = TagOver(kTagStart, bytes);
  contents.records.resize(bytes.size() / kSongRecordSize);
  for (std::size_t k = 0; k < contents.records.size(); ++k) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(k * kSongRecordSize), kSongRecordSize,
                contents.records[k].begin());
  }
  return contents;
}

SongEditResult ReplaceSongAt(FileSystem& files, const StoreLocations& locations,
                             std::int32_t number, SongTag expected, const RecordBytes& song) {
  return RunEdit(files, locations, [&](std::vector<RecordBytes>& records, SongEditResult& result) {
    if (!IsSong(number, records)) return SongEditOutcome::kNoSuchSong;
    const SongEditOutcome there = StillThere(records, number, expected, result);
    if (there != SongEditOutcome::kDone) return there;
    records[static_cast<std::size_t>(number)] = song;
    result.number = number;
    return SongEditOutcome::kDone;
  });
}

SongEditResult InsertSongAt(FileSystem& files, const StoreLocations& locations, std::int32_t number,
                            const RecordBytes& song, std::optional<std::int32_t> headerMark) {
  return RunEdit(
      files, locations,
      [&](std::vector<RecordBytes>& records, SongEditResult& result) {
        if (number < 1 || static_cast<std::size_t>(number) > records.size()) {
          return SongEditOutcome::kNoSuchSong;
        }
        if (records.size() - 1 >= static_cast<std::size_t>(kMaxSongs)) {
          return SongEditOutcome::kFull;
        }
        records.insert(records.begin() + At(number), song);
        result.number = number;
        return SongEditOutcome::kDone;
      },
      headerMark);
}

SongEditResult MoveSongTo(FileSystem& files, const StoreLocations& locations, std::int32_t from,
                          std::int32_t to, SongTag expected) {
  return RunEdit(files, locations, [&](std::vector<RecordBytes>& records, SongEditResult& result) {
    if (!IsSong(from, records) || !IsSong(to, records)) return SongEditOutcome::kNoSuchSong;
    const SongEditOutcome there = StillThere(records, from, expected, result);
    if (there != SongEditOutcome::kDone) return there;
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
                            SongTag expected) {
  return RunEdit(files, locations, [&](std::vector<RecordBytes>& records, SongEditResult& result) {
    if (!IsSong(number, records)) return SongEditOutcome::kNoSuchSong;
    const SongEditOutcome there = StillThere(records, number, expected, result);
    if (there != SongEditOutcome::kDone) return there;
    records.erase(records.begin() + At(number));
    result.number = 0;
    return SongEditOutcome::kDone;
  });
}

}  // namespace quav
