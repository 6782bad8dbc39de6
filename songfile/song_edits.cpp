#include "songfile/song_edits.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/files/record_file.h"
#include "songfile/record_walk.h"

namespace quav {
namespace {

// Eight bytes at a time, each word mixed in by a multiply and an xorshift
// (both invertible, so a change within one word always changes the tag),
// then the splitmix64 finish. Words are read little-endian whatever the
// machine, so the same bytes give the same tag everywhere.
constexpr std::uint64_t kTagStart = 0x9e3779b97f4a7c15ull;
constexpr std::uint64_t kTagMultiplier = 0xbf58476d1ce4e5b9ull;
constexpr std::uint64_t kFinishMultiplier = 0x94d049bb133111ebull;

std::uint64_t LittleEndianWord(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  return word;
}

std::uint64_t MixIn(std::uint64_t tag, std::uint64_t word) {
  tag = (tag ^ word) * kTagMultiplier;
  return tag ^ (tag >> 29);
}

std::uint64_t TagOver(std::span<const std::uint8_t> bytes) {
  // The length first, so bytes and the same bytes with zeros after differ.
  std::uint64_t tag = MixIn(kTagStart, bytes.size());
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) tag = MixIn(tag, LittleEndianWord(&bytes[at], 8));
  if (whole < bytes.size()) tag = MixIn(tag, LittleEndianWord(&bytes[whole], bytes.size() - whole));
  tag ^= tag >> 30;
  tag *= kTagMultiplier;
  tag ^= tag >> 27;
  tag *= kFinishMultiplier;
  return tag ^ (tag >> 31);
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

SongTag TagOfRecord(std::span<const std::uint8_t, kSongRecordSize> bytes) { return TagOver(bytes); }

SongTag TagOfFile(std::span<const std::uint8_t> bytes) { return TagOver(bytes); }

namespace {

// Every byte of an opened byte file (record size 1), from where it stands.
std::vector<std::uint8_t> AllBytes(RecordFile& file, std::int64_t size) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  while (file.Position() < size) {
    const std::span<const std::uint8_t> chunk = file.ReadInPlace(size - file.Position());
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  }
  file.Close();
  return bytes;
}

}  // namespace

SongTag FileTagAt(FileSystem& files, const std::string& path, const std::string& location) {
  RecordFile file(files, 1, location);
  file.OpenPathForReading(path);
  const std::int64_t size = file.Size();
  return TagOfFile(AllBytes(file, size));
}

SongFileContents ReadSongFile(FileSystem& files, const std::string& location) {
  SongFileContents contents;
  // Read as bytes, so a partial record at the end counts in the file's tag.
  std::optional<OpenedSongFile> opened = OpenSongFileForReading(files, location, 1);
  if (!opened) return contents;
  const std::int64_t size = opened->wholeRecords;
  const std::vector<std::uint8_t> bytes = AllBytes(*opened->records, size);

  contents.exists = true;
  contents.sizeBytes = size;
  contents.fileTag = TagOfFile(bytes);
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
