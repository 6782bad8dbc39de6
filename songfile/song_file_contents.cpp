#include "songfile/song_file_contents.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/files/record_file.h"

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

}  // namespace

SongTag TagOfRecord(std::span<const std::uint8_t, kSongRecordSize> bytes) { return TagOver(bytes); }

SongTag TagOfBytes(std::span<const std::uint8_t> bytes) { return TagOver(bytes); }

// MixIn is invertible in the running tag and in the word, so a record tag
// that changes changes the file's tag.
FileTagMaker::FileTagMaker(std::size_t length) : tag_(MixIn(kTagStart, length)) {}

void FileTagMaker::Add(std::span<const std::uint8_t, kSongRecordSize> record) {
  AddTag(TagOfRecord(record));
}

void FileTagMaker::AddTag(SongTag record) { tag_ = MixIn(tag_, record); }

SongTag FileTagMaker::Finish(std::span<const std::uint8_t> tail) {
  return quav::Finish(MixIn(tag_, TagOver(tail)));
}

SongTag TagOfFile(std::span<const std::uint8_t> bytes, std::vector<SongTag>* recordTags) {
  const std::size_t whole = bytes.size() / kSongRecordSize;
  if (recordTags) recordTags->reserve(whole);
  FileTagMaker maker(bytes.size());
  for (std::size_t k = 0; k < whole; ++k) {
    const SongTag record = TagOfRecord(bytes.subspan(k * kSongRecordSize).first<kSongRecordSize>());
    if (recordTags) recordTags->push_back(record);
    maker.AddTag(record);
  }
  return maker.Finish(bytes.subspan(whole * kSongRecordSize));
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

}  // namespace quav
