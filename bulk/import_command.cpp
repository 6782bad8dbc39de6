// import: songs from CSV or JSON Lines added to SONGS.DAT, or put in place of
// all its songs. The whole input is checked first, without the directory
// lock (the input may be a slow pipe); the accepted songs wait, encoded, in
// a staging file. Only when no row has a problem is the new file written
// whole, under the lock, and renamed into place by the shared safe replace.

#include <fcntl.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "bulk/bulk_failure.h"
#include "bulk/descriptor_source.h"
#include "bulk/format_choice.h"
#include "bulk/header_mark.h"
#include "bulk/song_file_reading.h"
#include "bulk/staging_file.h"
#include "bulk/subcommands.h"
#include "interchange/song_reader.h"
#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/text/message_text.h"
#include "songfile/scramble.h"
#include "songfile/song_record.h"
#include "songfile/song_store.h"

namespace quav {
namespace {

// Problems shown one by one; the rest are counted.
constexpr std::int64_t kProblemsShown = 20;
constexpr std::int64_t kRecordsPerRead = 1024;
const char kStandardInputName[] = "(standard input)";

std::string Counted(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A song as the file stores it, its texts scrambled and zeros after them;
// its number is set when its position is known. Encoded in place, as
// EncodeSongRecord would encode the record with these fields.
void EncodeStoredRecord(const SongInput& song, RecordBytes& bytes) {
  bytes.fill(0);
  bytes[kLevelOffset] = static_cast<std::uint8_t>(song.level);
  // A reader's texts fit; a longer one would be cut, as CountedText cuts it.
  const auto put = [&bytes](std::size_t offset, std::string_view text, std::size_t capacity) {
    text = text.substr(0, capacity);
    bytes[offset] = static_cast<std::uint8_t>(text.size());
    std::uint8_t* chars = bytes.data() + offset + 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
      chars[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) + ScrambleOffset);
    }
  };
  put(kClueOffset, song.clue, decltype(SongRecord::Clue)::kCapacity);
  put(kTitleOffset, song.title, kTitleCapacity);
  put(kLyricsOffset, song.lyrics, decltype(SongRecord::Lyrics)::kCapacity);
}

// The import file, or standard input for "-".
class ImportInput {
 public:
  ImportInput(FileSystem& files, const std::string& path, ByteSource& standardInput)
      : files_(files) {
    if (path == "-") {
      name_ = kStandardInputName;
      source_ = &standardInput;
      return;
    }
    name_ = QuotedForMessage(path);
    fd_ = files.Open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd_ < 0) RaiseRunTimeError(DosCodeForErrno(-fd_), name_);
    own_ = std::make_unique<DescriptorSource>(files, fd_, name_);
    source_ = own_.get();
  }
  ~ImportInput() {
    if (fd_ >= 0) files_.Close(fd_);
  }
  ImportInput(const ImportInput&) = delete;
  ImportInput& operator=(const ImportInput&) = delete;

  ByteSource& Source() { return *source_; }
  const std::string& Name() const { return name_; }

 private:
  FileSystem& files_;
  std::string name_;
  int fd_ = -1;
  std::unique_ptr<DescriptorSource> own_;
  ByteSource* source_ = nullptr;
};

// The new file: the header (the old one byte for byte, or the standard one
// for the mark), the old songs unless they are replaced, then the staged
// songs numbered by position.
class SongImport final : public SongFileChange {
 public:
  SongImport(StagingFile& staged, bool replace, std::optional<std::int32_t> mark)
      : staged_(staged), replace_(replace), mark_(mark) {}

  bool Wanted(RecordFile& old) override {
    if (old.Size() == 0) throw BulkFailure{NoHeaderProblem(old.SizeBytes())};
    const std::int64_t kept = replace_ ? 0 : old.Size() - 1;
    if (kept + staged_.Count() > kMaxSongs) {
      // Songs were added since the input was checked.
      throw BulkFailure{"SONGS.DAT now holds " + Counted(kept, "song", "songs") + " and " +
                        Counted(staged_.Count(), "song", "songs") + " more do not fit (" +
                        std::to_string(kMaxSongs) + " in all); nothing imported"};
    }
    return true;
  }

  void Write(RecordFile* old, RecordFile& fresh) override {
    std::int64_t position = 1;
    if (old) {
      RecordBytes header;
      old->Seek(0);
      old->Read(header);
      fresh.Write(header);
      const std::int64_t records = old->Size();
      while (!replace_ && old->Position() < records) {
        const std::span<const std::uint8_t> chunk =
            old->ReadInPlace(std::min(kRecordsPerRead, records - old->Position()));
        for (std::size_t at = 0; at < chunk.size(); at += kSongRecordSize) {
          fresh.Write(chunk.subspan(at, kSongRecordSize));
          ++position;
        }
      }
    } else {
      fresh.Write(EncodeSongRecord(MakeHeaderRecord(*mark_)));
    }
    staged_.Rewind();
    RecordBytes record;
    for (std::int64_t i = 0; i < staged_.Count(); ++i, ++position) {
      staged_.Read(record);
      SetStoredNumber(record, static_cast<std::int16_t>(position));
      fresh.Write(record);
    }
    songsNow_ = position - 1;
  }

  std::int64_t SongsNow() const { return songsNow_; }

 private:
  StagingFile& staged_;
  bool replace_;
  std::optional<std::int32_t> mark_;
  std::int64_t songsNow_ = 0;
};

}  // namespace

int ImportSongs(FileSystem& files, const ImportOptions& options, ByteSource& standardInput,
                TextSink& out, TextSink& err) {
  const std::optional<std::int32_t> mark = ChosenHeaderMark(files, options.markChoice);
  const std::optional<SongFilePlace> place = LocateSongFile(files, kSongFileLocation);
  std::int64_t songsBefore = 0;
  long long partialBytes = 0;
  if (place) {
    OpenedSongFile song = OpenSongFileForReading(files);  // a 0-byte file stops here
    songsBefore = song.wholeRecords - 1;
    song.records->Close();
    partialBytes = song.sizeBytes % static_cast<long long>(kSongRecordSize);
  } else if (!mark) {
    throw BulkFailure{MissingSongFileProblem() +
                      "; --mark or --config gives the header for a new one"};
  }
  const std::int64_t room = kMaxSongs - (options.replace ? 0 : songsBefore);

  ImportInput input(files, options.inputPath, standardInput);
  const ExportFormat format = ChosenFormat(options.format, options.inputPath);
  std::unique_ptr<SongReader> reader = MakeSongReader(format, input.Source(), options.lossy);
  StagingFile staged(files, place ? place->directory : ".");

  std::int64_t problems = 0;
  std::int64_t accepted = 0;
  std::vector<InputProblem> found;
  SongInput song;
  RecordBytes record;
  const auto report = [&](const InputProblem& problem) {
    if (++problems <= kProblemsShown) {
      err.Write(std::string(kProgramPrefix) + input.Name() + ":" + std::to_string(problem.line) +
                ": " + problem.text + "\n");
    }
  };
  for (;;) {
    found.clear();
    const bool more = reader->Next(song, found);
    for (const InputProblem& problem : found) report(problem);
    if (!more) break;
    if (!found.empty()) continue;
    if (++accepted == room + 1) {
      report({song.line,
              "more songs than SONGS.DAT can hold (" + std::to_string(kMaxSongs) + " in all" +
                  (room < kMaxSongs ? ", " + std::to_string(songsBefore) + " there already"
                                    : std::string()) +
                  ")"});
    }
    // Once the input is rejected the songs need not be kept.
    if (problems == 0) {
      EncodeStoredRecord(song, record);
      staged.Append(record);
    }
  }
  if (problems > kProblemsShown) {
    err.Write(std::string(kProgramPrefix) +
              Counted(problems - kProblemsShown, "more problem", "more problems") + "\n");
  }
  if (problems > 0) return 1;

  SongImport change(staged, options.replace, mark);
  ChangeSongFile(files, {kSongFileLocation, kTempLocation}, change, mark.has_value());
  if (partialBytes != 0) {
    // As a delete does: only whole records are copied.
    err.Write(std::string(kProgramPrefix) + "warning: the partial record of " +
              std::to_string(partialBytes) + " bytes at the end of SONGS.DAT was dropped\n");
  }
  out.Write("imported " + Counted(accepted, "song", "songs") + "; SONGS.DAT now holds " +
            Counted(change.SongsNow(), "song", "songs") + "\n");
  return 0;
}

}  // namespace quav
