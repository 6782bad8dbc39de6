/*
 * Keeps a log of the changes made to a song file, so that they can be undone, redone and earlier
 * versions found again. Load replays the log's frames into entries_, and has to run before the
 * other calls; Append, VoidLatest and WriteSettings each put one frame on disk through WriteFrame
 * and change memory after it. Recount derives the undo and redo lists from entries_ whenever that
 * list changes. Settle squares the last entry with the song file as it stands, Prune rewrites the
 * log without its oldest entries, and VersionBefore works out how to get back to an earlier
 * version.
 */
#include "songfile/song_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/directory_paths.h"
#include "platform/files/file_lock.h"
#include "platform/files/file_replace.h"
#include "platform/files/open_flags.h"
#include "platform/files/system_services.h"
#include "platform/files/write_all.h"
#include "songfile/song_file_contents.h"
#include "songfile/song_store.h"

namespace quav {
namespace {

constexpr char kMagic[8] = {'Q', 'U', 'A', 'V', 'H', 'I', 'S', '1'};
// Eight bytes of magic, four of version, four written as zero and eight for the next entry number:
// 8 + 4 + 4 + 8 = 24.
constexpr std::size_t kHeaderBytes = 24;
constexpr std::uint32_t kFrameMagic = 0x31454851;  // "QHE1"
// Four bytes of magic, four for the length of the meta and eight for the length of what follows
// it. The meta comes next, then its tag of kFrameTagBytes.
constexpr std::size_t kFrameHeadBytes = 16;
constexpr std::size_t kFrameTagBytes = 8;
// A longer length in a frame head counts as damage, so it is refused before memory is taken for
// it.
constexpr std::uint32_t kMostMetaBytes = 256u * 1024 * 1024;
constexpr std::string_view kLogName = "HISTORY.LOG";
constexpr std::string_view kRewriteName = "HISTORY.NEW";
constexpr std::string_view kKeptSuffix = ".DAT";
constexpr std::size_t kKeptDigits = 8;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kNewFolderMode = 0777;
constexpr int kMostSetAside = 99;

// Stored as the first byte of a frame's meta, so the numbers must stay as they are for logs
// already written.
enum class FrameType : std::uint8_t { kEntry = 1, kVoid = 2, kSettings = 3 };

std::function<void(const std::string&)>& NoticeSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

// Bytes laid down little-endian, and read back with a flag for bytes that
// run out or do not fit.
class Out {
 public:
  void U8(std::uint8_t v) { bytes.push_back(v); }
  void Word(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U16(std::uint16_t v) { Word(v, 2); }
  void U32(std::uint32_t v) { Word(v, 4); }
  void U64(std::uint64_t v) { Word(v, 8); }
  void I64(std::int64_t v) { Word(static_cast<std::uint64_t>(v), 8); }
  void Bytes(std::span<const std::uint8_t> b) {
    U32(static_cast<std::uint32_t>(b.size()));
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  void Text(const std::string& s) {
    Bytes({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
  }
  std::vector<std::uint8_t> bytes;
};

class In {
 public:
  explicit In(std::span<const std::uint8_t> b) : bytes_(b) {}
  // A word that does not fit reads as 0 and sets bad_, which nothing clears, so a caller can take
  // a whole run of fields and ask once at the end.
  std::uint64_t Word(int n) {
    if (at_ + static_cast<std::size_t>(n) > bytes_.size()) {
      bad_ = true;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t{bytes_[at_++]} << (8 * i);
    return v;
  }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Word(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Word(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Word(4)); }
  std::uint64_t U64() { return Word(8); }
  std::int64_t I64() { return static_cast<std::int64_t>(Word(8)); }
  // The result points into the bytes In was given, so they must outlive it; Text makes a copy.
  std::span<const std::uint8_t> Bytes() {
    const std::uint32_t n = U32();
    if (bad_ || at_ + n > bytes_.size()) {
      bad_ = true;
      return {};
    }
    const auto b = bytes_.subspan(at_, n);
    at_ += n;
    return b;
  }
  std::string Text() {
    const auto b = Bytes();
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }
  // The next `out.size()` bytes, copied as one block.
  void Fixed(std::span<std::uint8_t> out) {
    if (at_ + out.size() > bytes_.size()) {
      bad_ = true;
      return;
    }
    std::memcpy(out.data(), bytes_.data() + at_, out.size());
    at_ += out.size();
  }
  // A count of items of `size` bytes each that the rest can hold.
  std::uint32_t Count(std::size_t size) {
    // Checked before the caller makes room or loops: a count of 1000 items of 13 bytes with 100
    // bytes left sets bad_ and returns 0.
    const std::uint32_t n = U32();
    if (static_cast<std::size_t>(n) * size > bytes_.size() - std::min(at_, bytes_.size()))
      bad_ = true;
    return bad_ ? 0 : n;
  }
  // Bytes left over count as damage too, not just bytes that ran out.
  bool Good() const { return !bad_ && at_ == bytes_.size(); }
  bool Bad() const { return bad_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool bad_ = false;
};

// TakeState reads these fields back by position alone, so the two must change together; PutStamp
// and TakeStamp are tied in the same way.
void PutState(Out& out, const FileState& state) {
  out.U8(state.exists ? 1 : 0);
  out.I64(state.length);
  out.U64(state.check);
  out.U64(state.chain);
}

FileState TakeState(In& in) {
  FileState state;
  state.exists = in.U8() != 0;
  state.length = in.I64();
  state.check = in.U64();
  state.chain = in.U64();
  return state;
}

void PutStamp(Out& out, const FileStamp& stamp) {
  out.U64(stamp.device);
  out.U64(stamp.inode);
  out.I64(stamp.size);
  out.I64(stamp.modifiedSeconds);
  out.I64(stamp.modifiedNanoseconds);
}

FileStamp TakeStamp(In& in) {
  FileStamp stamp;
  stamp.device = in.U64();
  stamp.inode = in.U64();
  stamp.size = in.I64();
  stamp.modifiedSeconds = in.I64();
  stamp.modifiedNanoseconds = in.I64();
  return stamp;
}

// The layout TakeEntry reads back, except that Load has already taken the type byte. undone,
// frameOffset and frameBytes are not stored, because loading works them out again.
std::vector<std::uint8_t> EntryMeta(const HistoryEntry& entry) {
  Out out;
  out.U8(static_cast<std::uint8_t>(FrameType::kEntry));
  out.U64(entry.id);
  out.U8(static_cast<std::uint8_t>(entry.kind));
  out.U64(entry.ref);
  out.I64(entry.time);
  out.Text(entry.by);
  out.Text(entry.user);
  out.Text(entry.summary);
  PutState(out, entry.before);
  PutState(out, entry.after);
  PutStamp(out, entry.afterStamp);
  out.U8(entry.keptWhole ? 1 : 0);
  // An entry whose file before is kept whole has no need of a delta, and the flag just written
  // tells the reader that none follows.
  if (!entry.keptWhole) {
    const FileDelta& delta = entry.back;
    out.U32(delta.records);
    out.U32(static_cast<std::uint32_t>(delta.runs.size()));
    for (const DeltaRun& run : delta.runs) {
      // A run takes 1 + 4 + 4 + 4 = 13 bytes, and a number below 4 + 2 = 6; TakeEntry gives Count
      // these sizes.
      out.U8(static_cast<std::uint8_t>(run.kind));
      out.U32(run.start);
      out.U32(run.count);
      out.U32(run.source);
    }
    out.U32(static_cast<std::uint32_t>(delta.literals.size()));
    for (const RecordBytes& record : delta.literals) {
      out.bytes.insert(out.bytes.end(), record.begin(), record.end());
    }
    out.U32(static_cast<std::uint32_t>(delta.numbers.size()));
    for (const auto& [k, number] : delta.numbers) {
      out.U32(k);
      out.U16(number);
    }
    out.Bytes(delta.tail);
  }
  return out.bytes;
}

// The runs of a stored delta must cover the records in order, each taking
// only what is there, so that reading it back can go nowhere wrong.
bool DeltaHolds(const FileDelta& delta) {
  // next is where the coming run must start. Runs of 3 from 0 and of 2 from 3 bring it to 5, which
  // must equal records; a second run starting at 4 would leave a gap and fail.
  std::uint64_t next = 0;
  for (const DeltaRun& run : delta.runs) {
    if (run.start != next || run.count == 0) return false;
    // Summed in 64 bits, since two 32-bit values could wrap round to a small sum and pass.
    if (run.kind == DeltaRun::Kind::kLiteral &&
        std::uint64_t{run.source} + run.count > delta.literals.size()) {
      return false;
    }
    if (static_cast<std::uint8_t>(run.kind) > 2) return false;
    next += run.count;
  }
  return next == delta.records && delta.tail.size() < kSongRecordSize;
}

// Returns false for a meta that is damaged in any way; entry may then be half filled, so the
// caller must drop it.
bool TakeEntry(In& in, HistoryEntry& entry) {
  entry.id = in.U64();
  const std::uint8_t kind = in.U8();
  // Checked before the cast, so a number outside 1 to 4 never becomes a HistoryKind.
  if (kind < 1 || kind > 4) return false;
  entry.kind = static_cast<HistoryKind>(kind);
  entry.ref = in.U64();
  entry.time = in.I64();
  entry.by = in.Text();
  entry.user = in.Text();
  entry.summary = in.Text();
  entry.before = TakeState(in);
  entry.after = TakeState(in);
  entry.afterStamp = TakeStamp(in);
  entry.keptWhole = in.U8() != 0;
  if (!entry.keptWhole) {
    FileDelta& delta = entry.back;
    delta.records = in.U32();
    const std::uint32_t runs = in.Count(13);
    for (std::uint32_t i = 0; i < runs; ++i) {
      DeltaRun run;
      run.kind = static_cast<DeltaRun::Kind>(in.U8());
      run.start = in.U32();
      run.count = in.U32();
      run.source = in.U32();
      delta.runs.push_back(run);
    }
    // Count has held this number against the bytes left, so the resize cannot ask for more records
    // than the meta could carry.
    const std::uint32_t literals = in.Count(kSongRecordSize);
    delta.literals.resize(literals);
    for (RecordBytes& record : delta.literals) in.Fixed(record);
    const std::uint32_t numbers = in.Count(6);
    for (std::uint32_t i = 0; i < numbers; ++i) {
      const std::uint32_t k = in.U32();
      delta.numbers.emplace_back(k, in.U16());
    }
    const auto tail = in.Bytes();
    delta.tail.assign(tail.begin(), tail.end());
    // Fields that ran out need no look here, as Good() below refuses them.
    if (!in.Bad() && !DeltaHolds(delta)) return false;
  }
  return in.Good();
}

// The errno of a WriteAll that did not write everything, 0 when it did.
int WriteFailure(int written) {
  // A write that took nothing has no errno of its own and is reported as a full disk; other
  // failures arrive negative and are turned round.
  if (written == kWriteTookNothing) return ENOSPC;
  return -written;
}

// The entry number a kept file's name gives, none for another name.
std::optional<std::uint64_t> KeptIdOf(const std::string& name) {
  // Takes 00000012.DAT and 00000012.dat alike as 12, but not 12.DAT, which has the wrong length.
  // The log and the rewrite file do not match, so a sweep by number leaves them alone.
  if (name.size() != kKeptDigits + kKeptSuffix.size()) return std::nullopt;
  std::uint64_t id = 0;
  for (std::size_t i = 0; i < kKeptDigits; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(name[i] - '0');
  }
  for (std::size_t i = 0; i < kKeptSuffix.size(); ++i) {
    const char c = name[kKeptDigits + i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != kKeptSuffix[i])
      return std::nullopt;
  }
  return id;
}

// Where SONGS.HIS is: beside the file SONGS.DAT leads to.
std::string HistoryDirectory(FileSystem& files, const std::string& location) {
  const std::optional<std::string> target = SongFileTarget(files, location);
  return target ? DirectoryOf(*target) : std::string(".");
}

std::string SetAsideName(int n) {
  std::string name = "SONGS.H00";
  // Two digits put in place, so n must stay within 0 to 99: 7 gives SONGS.H07.
  name[7] = static_cast<char>('0' + n / 10);
  name[8] = static_cast<char>('0' + n % 10);
  return name;
}

}  // namespace

std::string KeptFilePath(std::uint64_t id) {
  // Eight digits hold every number a history of any length keeps at once.
  std::string digits = std::to_string(id % 100000000);
  // The remainder has at most eight digits, so the count of zeros cannot drop below none: 42
  // becomes 00000042, and 100000005 becomes 00000005.
  digits.insert(0, kKeptDigits - digits.size(), '0');
  return std::string(kHistoryFileName) + "/" + digits + std::string(kKeptSuffix);
}

void SetHistoryNoticeSink(std::function<void(const std::string&)> sink) {
  NoticeSink() = std::move(sink);
}

void TellHistoryNotice(const std::string& line) {
  if (NoticeSink()) NoticeSink()(line);
}

// Looks without changing anything on disk; the lock is held so that a change under way is not
// taken for an unfinished one.
std::optional<std::string> ProbeSongHistory(FileSystem& files) {
  const std::string location(kHistoryFileName);
  DirectoryLock lock(files, location);
  std::optional<std::string> problem =
      SongHistory(files, location, HistoryDirectory(files, location)).Probe();
  lock.Release();
  return problem;
}

// Unlike a probe, this Load repairs as it goes: it cuts off an unfinished end and sets a damaged
// history aside.
void SettleSongHistory(FileSystem& files) {
  const std::string location(kHistoryFileName);
  DirectoryLock lock(files, location);
  SongHistory(files, location, HistoryDirectory(files, location)).Load();
  lock.Release();
}

SongHistory::SongHistory(FileSystem& files, std::string location, std::string directory)
    : files_(files),
      location_(std::move(location)),
      directory_(std::move(directory)),
      folder_(PathInDirectory(directory_, kHistoryFileName)) {}

std::string SongHistory::LogPath() const { return PathInDirectory(folder_, kLogName); }

// KeptFilePath already begins with the history folder's name, so it is joined to the directory
// above and not to folder_.
std::string SongHistory::KeptPath(std::uint64_t id) const {
  return PathInDirectory(directory_, KeptFilePath(id));
}

// Starts from nothing, so it can be called again at any time. There are three ways out besides a
// clean read: no log yet gives an empty history, a last frame cut short is trimmed off, and damage
// anywhere else sets the whole history aside.
void SongHistory::Load() {
  entries_.clear();
  settings_ = {};
  nextId_ = 1;
  exists_ = false;
  size_ = 0;
  keptBytes_ = 0;
  reader_.reset();
  name_ = LogPath();
  struct stat folder {};
  // Lstat does not follow a link, so a link under this name counts as not being a folder even if
  // it leads to one.
  const int stated = files_.Lstat(folder_, &folder);
  if (stated == -ENOENT) {
    Recount();
    return;
  }
  if (stated < 0) RaiseForErrno(-stated, location_);
  if (!S_ISDIR(folder.st_mode)) {
    SetAside("it is a file, not the folder a history is");
    return;
  }
  auto bytes = std::make_unique<FileBytes>(files_, location_);
  if (!bytes->Open(name_)) {
    // A folder begun and cut off before its log was made: empty.
    Recount();
    return;
  }
  exists_ = true;
  size_ = bytes->Size();
  std::uint8_t header[kHeaderBytes];
  if (size_ < static_cast<long long>(kHeaderBytes)) {
    // A history begun and cut off before its header was whole is empty.
    std::vector<std::uint8_t> start(static_cast<std::size_t>(size_));
    bytes->ReadAt(0, start);
    // An empty file is such a start too (and has no bytes to compare).
    const std::size_t begun = std::min(start.size(), sizeof kMagic);
    // As much of the magic as there is must match: five bytes QUAVH are a header cut short, while
    // other bytes belong to some other file.
    if (begun == 0 || std::memcmp(start.data(), kMagic, begun) == 0) {
      bytes->Close();
      // Leaves size_ at 0, below a whole header, which makes EnsureFile write a fresh one before
      // the next frame.
      if (!probing_) Cut(0);
      Recount();
      return;
    }
    bytes->Close();
    SetAside("it is not a history of SONGS.DAT");
    return;
  }
  bytes->ReadAt(0, header);
  In head(header);
  for (char c : kMagic) {
    if (head.U8() != static_cast<std::uint8_t>(c)) {
      bytes->Close();
      SetAside("it is not a history of SONGS.DAT");
      return;
    }
  }
  if (head.U32() != 1) {
    bytes->Close();
    SetAside("it is of a version this program does not know");
    return;
  }
  // Written as 0 and not used; it is read to step on to the next entry number.
  head.U32();
  nextId_ = std::max<std::uint64_t>(1, head.U64());
  // A void frame stands after the entry it cancels, so the numbers are gathered here and the
  // entries dropped once all frames are read.
  std::set<std::uint64_t> voided;
  long long at = static_cast<long long>(kHeaderBytes);
  while (at < size_) {
    std::uint8_t frameHead[kFrameHeadBytes];
    if (!bytes->ReadAt(at, frameHead)) break;  // cut short: below
    In in(frameHead);
    const std::uint32_t magic = in.U32();
    const std::uint32_t metaBytes = in.U32();
    const std::uint64_t blobBytes = in.U64();
    // Limits both lengths before they are added up, so the sum below cannot overflow, and tells
    // damage, which sets the history aside, from an end cut short, which is trimmed.
    if (magic != kFrameMagic || metaBytes > kMostMetaBytes ||
        blobBytes > static_cast<std::uint64_t>(size_)) {
      bytes->Close();
      SetAside("an entry at byte " + std::to_string(at) + " is damaged");
      return;
    }
    // A meta of 100 bytes with nothing after it makes a frame of 16 + 100 + 8 = 124 bytes.
    const long long frameBytes =
        static_cast<long long>(kFrameHeadBytes + metaBytes + kFrameTagBytes) +
        static_cast<long long>(blobBytes);
    // The frame runs past the end of the log: a write that was interrupted. Leaving at where the
    // frame starts marks the place to cut.
    if (at + frameBytes > size_) break;
    std::vector<std::uint8_t> meta(metaBytes);
    std::uint8_t tagBytes[kFrameTagBytes];
    bytes->ReadAt(at + static_cast<long long>(kFrameHeadBytes), meta);
    bytes->ReadAt(at + static_cast<long long>(kFrameHeadBytes + metaBytes), tagBytes);
    In tagIn(tagBytes);
    In body(meta);
    const auto type = static_cast<FrameType>(body.U8());
    // The type has been read but nothing rests on it until the tag agrees with the whole meta.
    bool good = tagIn.U64() == TagOfBytes(meta);
    if (good && type == FrameType::kEntry) {
      HistoryEntry entry;
      // An entry's frame carries no bytes after its meta: a file before
      // held whole is a file of its own.
      good = TakeEntry(body, entry) && blobBytes == 0;
      if (good) {
        entry.frameOffset = at;
        entry.frameBytes = frameBytes;
        nextId_ = std::max(nextId_, entry.id + 1);
        entries_.push_back(std::move(entry));
      }
    } else if (good && type == FrameType::kVoid) {
      const std::uint64_t id = body.U64();
      good = body.Good();
      voided.insert(id);
      // A voided number must not be given out again: voided entries are dropped by number at the
      // end, and a new entry under the same one would go with them.
      nextId_ = std::max(nextId_, id + 1);
    } else if (good && type == FrameType::kSettings) {
      // Settings frames are taken in log order, so the last one stands.
      settings_.on = body.U8() != 0;
      settings_.keep = body.I64();
      settings_.maxBytes = body.I64();
      good = body.Good() && settings_.keep > 0 && settings_.maxBytes > 0;
    } else {
      good = false;
    }
    if (!good) {
      bytes->Close();
      SetAside("an entry at byte " + std::to_string(at) + " is damaged");
      return;
    }
    at += frameBytes;
  }
  bytes->Close();
  if (at < size_ && probing_) {
    problem_ =
        "SONGS.HIS: an entry left unfinished at its end (an interrupted change); the next "
        "change cuts it off";
  } else if (at < size_) {
    TellHistoryNotice(
        "SONGS.HIS: an entry left unfinished at its end (an interrupted change) was cut off");
    Cut(at);
  }
  std::erase_if(entries_, [&](const HistoryEntry& e) { return voided.count(e.id) != 0; });
  // Added up only now, so that the files of voided entries are not counted.
  for (const HistoryEntry& entry : entries_) {
    if (entry.keptWhole) keptBytes_ += entry.before.length;
  }
  Recount();
}

// Replays the entries from the oldest on. With changes 1 and 2 and an undo 3 of 2, undoable_ is
// {1} and redoable_ is {2}; a further change 4 makes them {1, 4} and empty, while 2 stays marked
// as undone.
void SongHistory::Recount() {
  undoable_.clear();
  redoable_.clear();
  std::set<std::uint64_t> undone;
  const HistoryEntry* previous = nullptr;
  for (const HistoryEntry& entry : entries_) {
    // An entry that does not start from the file the one before it left:
    // SONGS.DAT was changed between them, so nothing before can be reached.
    if (previous && !(previous->after == entry.before)) {
      undoable_.clear();
      redoable_.clear();
    }
    switch (entry.kind) {
      case HistoryKind::kChange:
      case HistoryKind::kRestore:
        undoable_.push_back(entry.id);
        // A new change starts from the file as it is now, so what was undone before it no longer
        // fits on top.
        redoable_.clear();
        break;
      case HistoryKind::kUndo:
        std::erase(undoable_, entry.ref);
        redoable_.push_back(entry.ref);
        undone.insert(entry.ref);
        break;
      case HistoryKind::kRedo:
        std::erase(redoable_, entry.ref);
        undoable_.push_back(entry.ref);
        undone.erase(entry.ref);
        break;
    }
    previous = &entry;
  }
  // Set in a pass of its own, because an undo or redo comes later in the list than the entry it
  // refers to.
  for (HistoryEntry& entry : entries_) entry.undone = undone.count(entry.id) != 0;
}

std::optional<std::uint64_t> SongHistory::Undoable() const {
  if (undoable_.empty()) return std::nullopt;
  return undoable_.back();
}

// The change undone last comes back first: after undoing 3 and then 2, this gives 2.
std::optional<std::uint64_t> SongHistory::Redoable() const {
  if (redoable_.empty()) return std::nullopt;
  return redoable_.back();
}

// The pointer leads into entries_ and holds only until that list is next changed, by an Append or
// a Prune for instance.
const HistoryEntry* SongHistory::Find(std::uint64_t id) const {
  for (const HistoryEntry& entry : entries_) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// While probing_ is set, Load and SetAside put what they find into problem_ and leave the disk
// alone; none means there was nothing to tell.
std::optional<std::string> SongHistory::Probe() {
  probing_ = true;
  problem_.reset();
  Load();
  probing_ = false;
  return problem_;
}

// Called by Load once the log is closed. nextId_ is not reset, so the new history goes on from the
// highest number read before the damage.
void SongHistory::SetAside(const std::string& why) {
  if (probing_) {
    problem_ = "SONGS.HIS is damaged (" + why + "); the next change sets it aside";
    entries_.clear();
    Recount();
    return;
  }
  for (int n = 1; n <= kMostSetAside; ++n) {
    const std::string name = PathInDirectory(directory_, SetAsideName(n));
    struct stat info {};
    // Only a name that is surely taken is passed over; with any other answer the rename is tried,
    // and it reports its own failure.
    if (files_.Lstat(name, &info) == 0) continue;
    // The folder, or a file where it should be, goes aside whole.
    const int renamed = files_.Rename(folder_, name);
    if (renamed < 0) RaiseForErrno(-renamed, location_);
    SyncDirectory(files_, directory_, location_);
    TellHistoryNotice("SONGS.HIS is damaged (" + why + "); it is set aside as " + name +
                      " and a new history is begun");
    entries_.clear();
    settings_ = {};
    exists_ = false;
    size_ = 0;
    keptBytes_ = 0;
    name_ = LogPath();
    EnsureFile();  // the new history, so that changes go on being recorded
    Recount();
    return;
  }
  // Every name for a history set aside is taken. A damaged history must not
  // stop SONGS.DAT from being changed, and none is ever deleted here: the
  // change goes on unrecorded, and the damaged one stays for the user to
  // look at.
  TellHistoryNotice("SONGS.HIS is damaged (" + why + ") and SONGS.H01 to SONGS.H" +
                    std::to_string(kMostSetAside) +
                    " are taken by histories set aside before; this change is not recorded (remove "
                    "those no longer wanted, and the next change begins a new history)");
  entries_.clear();
  settings_ = {};
  // Switched off in memory alone, with no settings frame written, so the next Load decides afresh.
  settings_.on = false;
  Recount();
}

// at is 0 or the start of an unfinished frame, so what stays is whole. size_ follows only once the
// shorter file has reached the disk.
void SongHistory::Cut(long long at) {
  const int fd = files_.Open(name_, O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) RaiseForErrno(-fd, location_);
  int failed = files_.Ftruncate(fd, at);
  if (failed == 0) failed = files_.Fsync(fd);
  files_.Close(fd);
  if (failed < 0) RaiseForWriteErrno(-failed, location_);
  size_ = at;
}

void SongHistory::EnsureFile() {
  // Goes on for a missing folder, a folder without a log and a log shorter than its header;
  // O_TRUNC below clears whatever such a log held.
  if (exists_ && size_ >= static_cast<long long>(kHeaderBytes)) return;
  // A new history: the folder's name in the directory, then the log's
  // header on disk and its name in the folder, before any entry is added,
  // so an entry never lands in a file that is not there.
  const int made = files_.MakeDirectory(folder_, kNewFolderMode);
  // Refused as the open that makes a file is, not as a write cut short.
  if (made < 0 && made != -EEXIST) RaiseForErrno(-made, location_);
  // A folder that was there already has its name in the directory, so only one just made needs the
  // sync.
  if (made == 0) SyncDirectory(files_, directory_, location_);
  const int fd = files_.Open(name_, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  if (fd < 0) RaiseForErrno(-fd, location_);
  Out out;
  for (char c : kMagic) out.U8(static_cast<std::uint8_t>(c));
  out.U32(1);
  out.U32(0);
  out.U64(nextId_);
  int failed = WriteFailure(WriteAll(files_, fd, out.bytes.data(), out.bytes.size()));
  // failed holds a positive errno here, while Fsync returns a negative one, hence the sign.
  if (failed == 0) failed = -files_.Fsync(fd);
  files_.Close(fd);
  if (failed != 0) RaiseForWriteErrno(failed, location_);
  SyncDirectory(files_, folder_, location_);
  // Set only when the header and its name are on disk; a raise before this makes the next call
  // start over.
  exists_ = true;
  size_ = static_cast<long long>(kHeaderBytes);
}

// Lays the frame out in memory, writes it where the last whole frame ends and syncs it before
// returning. With a log of just its 24-byte header, a meta of 100 bytes brings size_ to 148.
void SongHistory::WriteFrame(const std::vector<std::uint8_t>& meta) {
  EnsureFile();
  Out head;
  head.U32(kFrameMagic);
  head.U32(static_cast<std::uint32_t>(meta.size()));
  head.U64(0);  // no bytes after the meta: a file held whole is a file of its own
  std::vector<std::uint8_t> bytes = head.bytes;
  bytes.insert(bytes.end(), meta.begin(), meta.end());
  Out tag;
  tag.U64(TagOfBytes(meta));
  bytes.insert(bytes.end(), tag.bytes.begin(), tag.bytes.end());
  const int fd = files_.Open(name_, O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) RaiseForErrno(-fd, location_);
  // Read after EnsureFile, which may just have set size_ by making the log.
  const long long start = size_;
  int failed = 0;
  const long long moved = files_.Seek(fd, start, SEEK_SET);
  if (moved < 0) failed = static_cast<int>(-moved);
  if (failed == 0) failed = WriteFailure(WriteAll(files_, fd, bytes.data(), bytes.size()));
  if (failed == 0) {
    const int synced = files_.Fsync(fd);
    if (synced < 0) failed = -synced;
  }
  if (failed != 0) {
    // No part of an entry stays behind a failed write.
    files_.Ftruncate(fd, start);
    files_.Close(fd);
    RaiseForWriteErrno(failed, location_);
  }
  const int closed = files_.Close(fd);
  if (closed < 0) RaiseForErrno(-closed, location_);
  // Moved on only after success, so a frame that failed is written over by the next one.
  size_ = start + static_cast<long long>(bytes.size());
}

void SongHistory::RemoveKeptFile(std::uint64_t id) {
  // The file may be the one open for reading, so that reader is closed before the name goes.
  if (reader_ && readerId_ == id) CloseReading();
  files_.Unlink(KeptPath(id));  // one not removed is removed by the next change that keeps one
}

void SongHistory::RemoveUnheldKeptFiles() {
  std::set<std::uint64_t> held;
  // Cut to eight digits as the names are: entry 100000007 holds 00000007.DAT, and the full number
  // would match no file.
  for (const HistoryEntry& entry : entries_) {
    if (entry.keptWhole) held.insert(entry.id % 100000000);
  }
  // Only room is lost while one stays, so a folder that cannot be listed
  // is left as it is; what no entry holds is never read.
  std::vector<std::string> names;
  if (files_.ListDirectory(folder_, names) < 0) names.clear();
  for (const std::string& name : names) {
    const std::optional<std::uint64_t> id = KeptIdOf(name);
    if (id && !held.contains(*id)) files_.Unlink(PathInDirectory(folder_, name));
  }
}

// Fills in the entry's number, user, place in the log and, where it is 0, its time. nextId_ and
// entries_ change after the frame is on disk, so a raise leaves the list as it was and the number
// free for the next try.
void SongHistory::Append(HistoryEntry& entry, const std::string* wholePath, mode_t mode) {
  entry.id = nextId_;
  if (entry.time == 0) entry.time = static_cast<std::int64_t>(std::time(nullptr));
  entry.user = LoginName();
  // With no file to keep, or an empty one, the entry falls back on its delta. This must come
  // before EntryMeta, which stores the flag and leaves the delta out when it is set.
  if (entry.keptWhole && (entry.before.length == 0 || wholePath == nullptr))
    entry.keptWhole = false;
  const std::vector<std::uint8_t> meta = EntryMeta(entry);
  // Where WriteFrame will put the frame: a log not yet made has size_ 0, but EnsureFile writes its
  // header first, so the frame starts at 24.
  const long long start = std::max(size_, static_cast<long long>(kHeaderBytes));
  if (entry.keptWhole) {
    // The file before gets its place in the folder, and that place reaches
    // the disk, before the entry that names it is written: a crash between
    // the two leaves a file no entry holds, never an entry without its file.
    EnsureFile();
    reader_.reset();
    // Must run before the new file is put in place, since no entry holds that one yet and it would
    // be swept away with the rest.
    RemoveUnheldKeptFiles();
    const std::string kept = KeptPath(entry.id);
    // The name is the entry's own: anything there is left from a run that
    // never wrote its entry.
    const int removed = files_.Unlink(kept);
    if (removed < 0 && removed != -ENOENT) RaiseForErrno(-removed, location_);
    try {
      LinkOrCopyFile(files_, *wholePath, kept, mode, location_);
      SyncDirectory(files_, folder_, location_);
      WriteFrame(meta);
    } catch (const RunTimeError&) {
      files_.Unlink(kept);  // a copy cut short, or a file no entry names
      throw;
    }
    keptBytes_ += entry.before.length;
  } else {
    WriteFrame(meta);
  }
  entry.frameOffset = start;
  entry.frameBytes = size_ - start;
  nextId_ = entry.id + 1;
  entries_.push_back(entry);
  Recount();
}

// Cancels the last entry by a further frame instead of cutting the log. Both frames take up room
// until a Prune, which copies only the entries still listed.
void SongHistory::VoidLatest() {
  if (entries_.empty()) return;
  Out out;
  out.U8(static_cast<std::uint8_t>(FrameType::kVoid));
  // A copy, because pop_back destroys the entry while its number and length are still needed.
  const HistoryEntry voided = entries_.back();
  out.U64(voided.id);
  WriteFrame(out.bytes);
  entries_.pop_back();
  if (voided.keptWhole) {
    keptBytes_ -= voided.before.length;
    // Goes after the void frame is on disk: a crash in between leaves a file no entry holds, which
    // a later sweep removes.
    RemoveKeptFile(voided.id);
  }
  Recount();
}

// keep and maxBytes must both be above 0, because Load takes a settings frame with anything less
// for damage.
void SongHistory::WriteSettings(const HistorySettings& settings) {
  Out out;
  out.U8(static_cast<std::uint8_t>(FrameType::kSettings));
  out.U8(settings.on ? 1 : 0);
  out.I64(settings.keep);
  out.I64(settings.maxBytes);
  WriteFrame(out.bytes);
  settings_ = settings;
}

void SongHistory::Prune(long long comingBytes) {
  // Counts the entry about to be added as well, so room is made for it beforehand.
  const auto count = static_cast<std::int64_t>(entries_.size()) + 1;
  const long long total = Bytes() + comingBytes;
  // With keep at 100 nothing happens up to a count of 125. At 126 the loop below drops the 26
  // oldest, leaving 99 entries and the coming one.
  if (count <= settings_.keep + settings_.keep / 4 && total <= settings_.maxBytes) return;
  // Down to the count kept and three quarters of the bytes, so that the
  // history is not written anew at every change.
  std::size_t first = 0;
  long long kept = total;
  auto left = count;
  // Takes from the oldest end until both limits are met; with maxBytes at 1000 the bytes must come
  // down to 750.
  while (first < entries_.size() && (left > settings_.keep || kept > settings_.maxBytes / 4 * 3)) {
    kept -= entries_[first].frameBytes +
            (entries_[first].keptWhole ? entries_[first].before.length : 0);
    --left;
    ++first;
  }
  if (first == 0) return;
  reader_.reset();
  FileBytes from(files_, location_);
  if (!from.Open(name_)) return;
  const std::string temp = PathInDirectory(folder_, kRewriteName);
  // A rewrite that was interrupted may have left this file behind, and O_EXCL would then refuse to
  // make it.
  files_.Unlink(temp);
  const int fd = files_.Open(temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
  if (fd < 0) RaiseForErrno(-fd, location_);
  Out head;
  for (char c : kMagic) head.U8(static_cast<std::uint8_t>(c));
  head.U32(1);
  head.U32(0);
  // Without it the numbers of entries dropped here could be given out again when few or none are
  // left to raise nextId_ on loading.
  head.U64(nextId_);
  // Load begins with the defaults, so they need no frame. Others must be carried over, as the
  // frames that set them are not copied.
  if (!(settings_ == HistorySettings{})) {
    Out settings;
    settings.U8(static_cast<std::uint8_t>(FrameType::kSettings));
    settings.U8(settings_.on ? 1 : 0);
    settings.I64(settings_.keep);
    settings.I64(settings_.maxBytes);
    // The same layout WriteFrame gives, built by hand because WriteFrame writes to the log in use
    // and not to this temporary one.
    head.U32(kFrameMagic);
    head.U32(static_cast<std::uint32_t>(settings.bytes.size()));
    head.U64(0);
    head.bytes.insert(head.bytes.end(), settings.bytes.begin(), settings.bytes.end());
    head.U64(TagOfBytes(settings.bytes));
  }
  int failed = 0;
  // Does nothing after the first failure, so the errno that counts is kept and can be looked at
  // once at the end.
  auto put = [&](const std::uint8_t* data, std::size_t length) {
    if (failed == 0) failed = WriteFailure(WriteAll(files_, fd, data, length));
  };
  put(head.bytes.data(), head.bytes.size());
  long long at = static_cast<long long>(head.bytes.size());
  std::vector<std::uint8_t> chunk(1 << 20);
  for (std::size_t i = first; i < entries_.size() && failed == 0; ++i) {
    HistoryEntry& entry = entries_[i];
    // How far the frame moves: one at 500 that now belongs at 24 has a shift of -476. The bytes
    // are copied as they are, so the tag still fits.
    const long long shift = at - entry.frameOffset;
    for (long long copied = 0; copied < entry.frameBytes && failed == 0;) {
      const auto n = static_cast<std::size_t>(
          std::min<long long>(static_cast<long long>(chunk.size()), entry.frameBytes - copied));
      from.ReadAt(entry.frameOffset + copied, std::span(chunk.data(), n));
      put(chunk.data(), n);
      copied += static_cast<long long>(n);
    }
    entry.frameOffset += shift;
    at += entry.frameBytes;
  }
  from.Close();
  if (failed == 0) {
    const int synced = files_.Fsync(fd);
    if (synced < 0) failed = -synced;
  }
  files_.Close(fd);
  if (failed != 0) {
    files_.Unlink(temp);
    RaiseForWriteErrno(failed, location_);
  }
  // The new log is synced before it takes the name, so until then the old one stays whole, and
  // with it the kept files its entries name.
  ReplaceFile(files_, temp, name_, folder_, location_);
  // The files the dropped entries kept go once no entry names them.
  for (std::size_t i = 0; i < first; ++i) {
    if (!entries_[i].keptWhole) continue;
    keptBytes_ -= entries_[i].before.length;
    RemoveKeptFile(entries_[i].id);
  }
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(first));
  size_ = at;
  Recount();
}

// An entry is written ahead of the change it describes, so after an interruption the last one may
// tell of a change that never happened. Three cases are settled: the file is as listed, it is
// still the one before, or it has songs appended that no entry lists. Any other file is left
// unrecorded.
void SongHistory::Settle(const FileScan& current, bool quietly) {
  if (entries_.empty() || !settings_.on) return;
  const FileState now = current.State();
  const HistoryEntry& last = entries_.back();
  if (last.after == now) return;
  // The file before, or it with part of the appended song behind it (an
  // append written ahead and cut short).
  if (last.before == now || current.IsButPartialTail(last.before)) {
    // Copied out first, since last refers into entries_ and VoidLatest removes that entry.
    const std::uint64_t id = last.id;
    VoidLatest();
    // Silences this notice alone; songs found and listed below are still told.
    if (quietly) return;
    TellHistoryNotice("SONGS.HIS: change " + std::to_string(id) +
                      " did not take effect (it was interrupted); it is left out");
    return;
  }
  // Songs appended after the last file listed: an add whose entry the crash
  // kept from being written.
  const auto known =
      static_cast<std::size_t>(last.after.length / static_cast<long long>(kSongRecordSize));
  // The last listed file must be a whole number of records and form the unchanged start of the
  // present one, with at least one record more; otherwise this is no plain append.
  if (!last.after.exists || !now.exists ||
      last.after.length % static_cast<long long>(kSongRecordSize) != 0 ||
      current.keys.size() <= known || !(current.StateOfFirst(known) == last.after)) {
    return;
  }
  HistoryEntry entry;
  entry.by = "(found on opening the history)";
  // The header is record 0, so a record's place is its song's number. With 5 records known and 7
  // present, 2 were added and the summary reads songs 5 to 6.
  const std::size_t added = current.keys.size() - known;
  entry.summary = added == 1 ? "added song " + std::to_string(known)
                             : "added songs " + std::to_string(known) + " to " +
                                   std::to_string(current.keys.size() - 1);
  entry.before = last.after;
  entry.after = now;
  entry.back = KeepFirstRecords(static_cast<std::uint32_t>(known));
  Append(entry);
  TellHistoryNotice("SONGS.HIS: change " + std::to_string(entries_.back().id) + " (" +
                    entry.summary +
                    ") took effect but was not listed (it was interrupted); it is listed now");
}

// Finds how to get back to the file as it stood before entries_[index]; an index equal to the
// number of entries means the present file. None is returned when the entries do not join up with
// each other and with the present file, since deltas applied across a gap would give a wrong file.
std::optional<SongHistory::Version> SongHistory::VersionBefore(std::size_t index,
                                                               const FileState& current) const {
  if (entries_.empty() || index > entries_.size()) return std::nullopt;
  if (!(entries_.back().after == current)) return std::nullopt;
  Version version;
  version.expected = index == entries_.size() ? current : entries_[index].before;
  // From the newest entry down to index. With entries 0 to 4, index 1 and entry 2 kept whole,
  // steps gathers 4 and 3, is emptied at 2, which becomes the base, and ends with 1 alone.
  for (std::size_t m = entries_.size(); m-- > index;) {
    const HistoryEntry& entry = entries_[m];
    if (m + 1 < entries_.size() && !(entry.after == entries_[m + 1].before)) return std::nullopt;
    if (!entry.before.exists) return std::nullopt;
    if (entry.keptWhole) {
      version.keptBase = entry.id;
      version.keptState = entry.before;
      // The kept file stands in for the steps that led down to it, so one nearer the wanted
      // version replaces those found before.
      version.steps.clear();
      version.records =
          static_cast<std::uint32_t>(entry.before.length / static_cast<long long>(kSongRecordSize));
      version.tail.clear();
    } else {
      // Points into entries_, so a Version must not be used after that list has changed.
      version.steps.push_back(&entry.back);
      version.records = entry.back.records;
      version.tail = entry.back.tail;
    }
  }
  // The loop has not run in this case, so the count is taken from the present file.
  if (index == entries_.size()) {
    version.records =
        static_cast<std::uint32_t>(current.length / static_cast<long long>(kSongRecordSize));
  }
  return version;
}

// None means no trouble was found, also when the version needs no kept file. The length is
// compared each time; readWhole adds a scan of the whole file against the state its entry gives.
std::optional<std::string> SongHistory::KeptBaseProblem(const Version& version, bool readWhole) {
  if (!version.keptBase) return std::nullopt;
  const std::string path = KeptPath(*version.keptBase);
  const std::string what = "the file before change " + std::to_string(*version.keptBase) +
                           ", kept as " + KeptFilePath(*version.keptBase) + ",";
  struct stat info {};
  const int stated = files_.Lstat(path, &info);
  if (stated == -ENOENT || stated == -ENOTDIR) return what + " is missing";
  if (stated < 0) RaiseForErrno(-stated, location_);
  if (!S_ISREG(info.st_mode) || static_cast<long long>(info.st_size) != version.keptState.length) {
    return what + " is not the length its entry gives";
  }
  if (!readWhole) return std::nullopt;
  CloseReading();
  if (!(ScanSongFileAt(files_, path, location_).State() == version.keptState)) {
    return what + " is damaged (its check is not the one its entry gives)";
  }
  return std::nullopt;
}

void SongHistory::ReadKeptRecord(const Version& version, std::uint32_t k, RecordBytes& out) {
  if (k >= version.records) throw std::out_of_range("history: a record past the file held whole");
  // Widened before multiplying, as a 32-bit product could wrap in a large file.
  ReadKeptBytes(version, static_cast<long long>(k) * static_cast<long long>(kSongRecordSize), out);
}

void SongHistory::ReadKeptBytes(const Version& version, long long offset,
                                std::span<std::uint8_t> out) {
  if (!version.keptBase) throw std::out_of_range("history: no file held whole");
  // The reader stays open between calls, so reading record after record from one kept file opens
  // it once; asking for another file closes the first.
  if (!reader_ || readerId_ != *version.keptBase) {
    CloseReading();
    auto reader = std::make_unique<FileBytes>(files_, location_);
    if (!reader->Open(KeptPath(*version.keptBase))) {
      throw std::out_of_range("history: the file held whole is missing");
    }
    // Handed over only after a good open, so reader_ never holds a reader without a file.
    reader_ = std::move(reader);
    readerId_ = *version.keptBase;
  }
  if (offset + static_cast<long long>(out.size()) > version.keptState.length ||
      !reader_->ReadAt(offset, out)) {
    throw std::out_of_range("history: bytes past the file held whole");
  }
}

// Closes outright so that a failure raises, where a bare reset() would leave it to the destructor,
// which drops it.
void SongHistory::CloseReading() {
  if (reader_) reader_->Close();
  reader_.reset();
}

}  // namespace quav
