// import: songs from CSV or JSON Lines added to SONGS.DAT, or put in place of
// all its songs. The whole input is checked first, without the directory
// lock (the input may be a slow pipe); the accepted songs wait, encoded, in
// a staging file, which where the system allows it is the new file itself,
// unnamed until it is complete. Only when no row has a problem is the new
// file finished, under the lock, and renamed into place by the shared safe
// replace.

#include <algorithm>
#include <memory>
#include <optional>

#include "quavsongs/backup_line.h"
#include "quavsongs/bulk_failure.h"
#include "quavsongs/descriptor_source.h"
#include "quavsongs/format_choice.h"
#include "quavsongs/header_mark.h"
#include "quavsongs/song_file_reading.h"
#include "quavsongs/stand_in_line.h"
#include "quavsongs/staging_file.h"
#include "quavsongs/subcommands.h"
#include "interchange/song_reader.h"
#include "interchange/text_encoding.h"
#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/text/message_text.h"
#include "songfile/record_walk.h"
#include "songfile/song_edits.h"
#include "songfile/song_record.h"
#include "songfile/song_store.h"
#include "platform/files/open_flags.h"

namespace quav {
namespace {

// Problems shown one by one; the rest are counted.
constexpr std::int64_t kProblemsShown = 20;
const char kStandardInputName[] = "(standard input)";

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
// songs numbered by position. Where the staged songs already stand in the
// prepared new file at those positions, only the header and the old songs
// are written under the lock.
class SongImport final : public SongFileChange {
 public:
  SongImport(FileSystem& files, StagingFile& staged, bool replace, std::int64_t songsBefore,
             std::optional<std::int32_t> mark, std::optional<SongTag> expectedFileTag)
      : files_(files),
        staged_(staged),
        replace_(replace),
        songsBefore_(songsBefore),
        mark_(mark),
        expectedFileTag_(expectedFileTag) {}

  bool WantedNew() override {
    fileChanged_ = expectedFileTag_ && *expectedFileTag_ != kNoFileTag;
    return !fileChanged_;
  }

  bool Wanted(RecordFile& old) override {
    if (expectedFileTag_) {
      fileChanged_ = FileTagAt(files_, old.NameOnDisk(), kBulkLocations.data) != *expectedFileTag_;
      if (fileChanged_) return false;
    }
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

  bool Complete(RecordFile* old, RecordFile& prepared) override {
    // Songs added meanwhile would have to stand where the staged ones are.
    if (old && !replace_ && old->Size() - 1 != songsBefore_) return false;
    prepared.Seek(0);
    songsNow_ = WriteKept(old, prepared) - 1 + staged_.Count();
    return true;
  }

  void Write(RecordFile* old, RecordFile& fresh) override {
    std::int64_t position = WriteKept(old, fresh);
    staged_.Rewind();
    RecordBytes record;
    for (std::int64_t i = 0; i < staged_.Count(); ++i, ++position) {
      staged_.Read(record);
      NumberByPosition(record, position);
      fresh.Write(record);
    }
    songsNow_ = position - 1;
  }

  std::int64_t SongsNow() const { return songsNow_; }
  bool FileChanged() const { return fileChanged_; }
  // The songs of the old file a replace put the imported ones in place of.
  std::int64_t Replaced() const { return replaced_; }

 private:
  // The header and, for an append, the old songs; the position after them.
  std::int64_t WriteKept(RecordFile* old, RecordFile& fresh) {
    std::int64_t position = 1;
    if (old) {
      RecordBytes header;
      old->Seek(0);
      old->Read(header);
      fresh.Write(header);
      replaced_ = replace_ ? old->Size() - 1 : 0;
      if (!replace_) {
        ForEachRecord(*old, old->Size(), [&](StoredRecord record, std::int64_t) {
          fresh.Write(record);
          ++position;
        });
      }
    } else {
      fresh.Write(EncodeHeaderRecord(*mark_));
    }
    return position;
  }

  FileSystem& files_;
  StagingFile& staged_;
  bool replace_;
  std::int64_t songsBefore_;
  std::optional<std::int32_t> mark_;
  std::optional<SongTag> expectedFileTag_;
  bool fileChanged_ = false;
  std::int64_t replaced_ = 0;
  std::int64_t songsNow_ = 0;
};

}  // namespace

int ImportSongs(FileSystem& files, const ImportOptions& options, ByteSource& standardInput,
                TextSink& out, TextSink& err, ImportResult* result) {
  ImportResult ignored;
  ImportResult& done = result ? *result : ignored;
  done = {};
  const std::optional<std::int32_t> mark = ChosenHeaderMark(files, options.markChoice);
  HeaderOrMark before = RequireHeaderOrMark(files, mark);
  std::optional<OpenedSongFile>& old = before.file;
  const std::int64_t songsBefore = before.Songs();
  const long long partialBytes = old ? PartialRecordBytes(old->sizeBytes) : 0;
  const std::int64_t room = kMaxSongs - (options.replace ? 0 : songsBefore);
  // Every rejection ends with what is left as it was.
  const std::string unchanged =
      std::string(kProgramPrefix) + "nothing changed; " +
      (old ? "SONGS.DAT holds " + Counted(songsBefore, "song", "songs") : "there is no SONGS.DAT") +
      "\n";

  ImportInput input(files, options.inputPath, standardInput);
  const ExportFormat format = ChosenFormat(options.format, options.inputPath, FormatUse::kReading);
  std::optional<Utf8FromEncoding> decoded;
  if (options.encoding != TextEncoding::kUtf8) decoded.emplace(input.Source(), options.encoding);
  std::unique_ptr<SongReader> reader =
      MakeSongReader(format, decoded ? static_cast<ByteSource&>(*decoded) : input.Source(),
                     {.lossy = options.lossy,
                      .delimiter = options.delimiter,
                      .ignoredColumns = options.ignoredColumns});
  // Made before the input is read: the songs are written as they come.
  StagingFile staged(files, old ? &*old : nullptr, options.replace ? 1 : songsBefore + 1);

  std::int64_t problems = 0;
  std::int64_t accepted = 0;
  Cp437StandIns standIns;
  std::vector<InputProblem> found;
  EncodedSong song;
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
    standIns += song.standIns;
    // Once the input is rejected the songs need not be kept.
    if (problems == 0) staged.Append(song.record);
  }
  if (problems > kProblemsShown) {
    err.Write(std::string(kProgramPrefix) +
              Counted(problems - kProblemsShown, "more problem", "more problems") + "\n");
  }
  if (problems == 0 && accepted == 0 && options.replace && !options.allowEmpty) {
    // An empty input is most often a step of a pipeline that failed.
    err.Write(std::string(kProgramPrefix) + input.Name() +
              ": no songs to import, and --replace would leave SONGS.DAT with none "
              "(--allow-empty does that)\n");
    problems = 1;
  }
  if (problems > 0) {
    err.Write(unchanged);
    return 1;
  }

  const bool backup = options.replace && old && !options.noBackup;
  SongImport change(files, staged, options.replace, songsBefore, mark, options.expectedFileTag);
  BackupMade made;
  if (ChangeSongFile(files, kBulkLocations, change, mark.has_value(),
                     backup ? Backup::kKeepOld : Backup::kNone, &made,
                     staged.Prepared()) == ChangeResult::kDeclined) {
    done.fileChanged = change.FileChanged();
    err.Write(std::string(kProgramPrefix) +
              "SONGS.DAT was changed since it was read; nothing changed\n");
    return 1;
  }
  if (partialBytes != 0) {
    // As a delete does: only whole records are copied.
    err.Write(std::string(kProgramPrefix) + "warning: the partial record of " +
              std::to_string(partialBytes) + " bytes at the end of SONGS.DAT was dropped\n");
  }
  const std::string now =
      "; SONGS.DAT now holds " + Counted(change.SongsNow(), "song", "songs") + "\n";
  done.imported = accepted;
  done.replaced = change.Replaced();
  done.songsNow = change.SongsNow();
  done.standIns = standIns;
  if (options.replace && old) {
    out.Write("replaced " + Counted(change.Replaced(), "song", "songs") + " with " +
              std::to_string(accepted) + now);
  } else {
    out.Write("imported " + Counted(accepted, "song", "songs") + now);
  }
  if (!made.path.empty()) out.Write(BackupLine(made));
  err.Write(StandInLine(standIns));
  return 0;
}

}  // namespace quav
