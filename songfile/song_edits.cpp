#include "songfile/song_edits.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/files/record_file.h"
#include "songfile/record_walk.h"

namespace quav {
namespace {

// Eight bytes at a time, each word mixed into one of four lanes by a
// multiply and an xorshift (both invertible, so a change within one word
// always changes the tag, and the lanes run side by side), the lanes mixed
// together, then the splitmix64 finish. Words are read little-endian
// whatever the machine, so the same bytes give the same tag everywhere.
constexpr std::uint64_t kTagStart = 0x9e3779b97f4a7c15ull;
constexpr std::uint64_t kTagMultiplier = 0xbf58476d1ce4e5b9ull;
constexpr std::uint64_t kFinishMultiplier = 0x94d049bb133111ebull;
constexpr std::size_t kLanes = 4;

std::uint64_t LittleEndianWord(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  return word;
}

// The same for a whole word, as one load (the byte loop above is not
// always made one).
std::uint64_t LittleEndianWord(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

std::uint64_t MixIn(std::uint64_t tag, std::uint64_t word) {
  tag = (tag ^ word) * kTagMultiplier;
  return tag ^ (tag >> 29);
}

// splitmix64's finish, so every input bit reaches every output bit.
std::uint64_t Finish(std::uint64_t tag) {
  tag ^= tag >> 30;
  tag *= kTagMultiplier;
  tag ^= tag >> 27;
  tag *= kFinishMultiplier;
  return tag ^ (tag >> 31);
}

std::uint64_t TagOver(std::span<const std::uint8_t> bytes) {
  // Each lane starts apart, and from the length, so bytes and the same
  // bytes with zeros after differ.
  std::uint64_t lanes[kLanes];
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    lanes[lane] = MixIn(kTagStart + lane, bytes.size());
  }
  constexpr std::size_t kStride = 8 * kLanes;
  const std::size_t strides = bytes.size() / kStride * kStride;
  for (std::size_t at = 0; at < strides; at += kStride) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      lanes[lane] = MixIn(lanes[lane], LittleEndianWord(&bytes[at + 8 * lane]));
    }
  }
  std::uint64_t tag = lanes[0];
  for (std::size_t lane = 1; lane < kLanes; ++lane) tag = MixIn(tag, lanes[lane]);
  for (std::size_t at = strides; at < bytes.size(); at += 8) {
    tag = MixIn(tag, LittleEndianWord(&bytes[at], std::min<std::size_t>(8, bytes.size() - at)));
  }
  return Finish(tag);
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
      NumberByPosition(records_[position], static_cast<std::int64_t>(position));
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

SongTag TagOfFile(std::span<const std::uint8_t> bytes, std::vector<SongTag>* recordTags) {
  const std::size_t whole = bytes.size() / kSongRecordSize;
  if (recordTags) recordTags->reserve(whole);
  // MixIn is invertible in the running tag and in the word, so a record tag
  // that changes changes the file's tag.
  std::uint64_t tag = MixIn(kTagStart, bytes.size());
  for (std::size_t k = 0; k < whole; ++k) {
    const SongTag record = TagOfRecord(bytes.subspan(k * kSongRecordSize).first<kSongRecordSize>());
    if (recordTags) recordTags->push_back(record);
    tag = MixIn(tag, record);
  }
  return Finish(MixIn(tag, TagOver(bytes.subspan(whole * kSongRecordSize))));
}

namespace {

// Every byte of an opened byte file (record size 1), from its start, into
// `into`, which has room for `size` bytes.
void ReadAllInto(RecordFile& file, std::int64_t size, std::uint8_t* into) {
  while (file.Position() < size) {
    const std::span<const std::uint8_t> chunk = file.ReadInPlace(size - file.Position());
    into = std::copy(chunk.begin(), chunk.end(), into);
  }
  file.Close();
}

}  // namespace

SongTag FileTagAt(FileSystem& files, const std::string& path, const std::string& location) {
  RecordFile file(files, 1, location);
  file.OpenPathForReading(path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
  ReadAllInto(file, static_cast<std::int64_t>(bytes.size()), bytes.data());
  return TagOfFile(bytes);
}

SongFileContents ReadSongFile(FileSystem& files, const std::string& location) {
  SongFileContents contents;
  // Read as bytes, so a partial record at the end counts in the file's tag.
  std::optional<OpenedSongFile> opened = OpenSongFileForReading(files, location, 1);
  if (!opened) return contents;
  const std::int64_t size = opened->wholeRecords;
  // Straight into the records, one more holding a partial record while the
  // tag is taken over every byte.
  static_assert(sizeof(RecordBytes) == kSongRecordSize);
  const std::size_t whole = static_cast<std::size_t>(size) / kSongRecordSize;
  contents.records.resize(whole + 1);
  auto* const bytes = reinterpret_cast<std::uint8_t*>(contents.records.data());
  ReadAllInto(*opened->records, size, bytes);
  contents.fileTag = TagOfFile({bytes, static_cast<std::size_t>(size)}, &contents.tags);
  contents.records.pop_back();
  contents.exists = true;
  contents.sizeBytes = size;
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
